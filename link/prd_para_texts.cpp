/*
 * Loads the prd9 language module and serves its strings, whole or by comma-separated word, with
 * empty text for what is absent.
 */
#include "link/prd_para_texts.h"

#include "link/icm_country.h"

namespace prdpara {

Prd9Texts::Prd9Texts() {
  CICMCountry country;
  // LoadLangDll does not keep the handle, so it outlives `country` and is freed in the destructor.
  module_ = country.LoadLangDll("prd9");
}

Prd9Texts::~Prd9Texts() {
  if (module_) win::FreeModule(module_);
}

std::string Prd9Texts::Text(int id) const {
  if (!module_) return std::string();
  std::optional<std::string> s = win::LoadString(module_, id);
  return s ? *s : std::string();
}

std::string Prd9Texts::Word(int id, int k) const {
  std::string s = Text(id);
  std::size_t start = 0;
  // Skips k commas: in "a,b,c" k 1 gives "b" and k 3 an empty string.
  for (int i = 0; i < k; ++i) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) return std::string();
    start = comma + 1;
  }
  std::size_t end = s.find(',', start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace prdpara
