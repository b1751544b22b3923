// Dispatch ids written as a list of numbers and ranges ("10 12 36-42").
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/fw/fw.h"

namespace ocx_test {

inline std::vector<fw::DISPID> IdList(const char* text) {
  std::vector<fw::DISPID> ids;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    const std::size_t dash = word.find('-', 1);
    const int from = std::stoi(word.substr(0, dash));
    const int to = dash == std::string::npos ? from : std::stoi(word.substr(dash + 1));
    for (int id = from; id <= to; ++id) ids.push_back(id);
  }
  return ids;
}

}  // namespace ocx_test
