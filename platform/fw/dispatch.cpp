#include "platform/fw/dispatch.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace fw {

std::int32_t Variant::ToLong() const {
  return std::visit(
      [](const auto& v) -> std::int32_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return 0;
        else if constexpr (std::is_same_v<T, bool>) return v ? -1 : 0;
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return static_cast<std::int32_t>(std::lround(v));
        else if constexpr (std::is_same_v<T, std::string>) {
          // strtod sets errno on a range error but does not reset it, so an older error would
          // refuse a good text.
          errno = 0;
          char* end = nullptr;
          const double d = std::strtod(v.c_str(), &end);
          // A leading number is enough: "12abc" gives 12, "abc" throws, and "2.5" becomes 3
          // because lround takes halves away from zero.
          if (end == v.c_str() || errno == ERANGE) throw DispatchException(DISP_E_TYPEMISMATCH, "not a number: " + v);
          return static_cast<std::int32_t>(std::lround(d));
        } else if constexpr (std::is_same_v<T, std::shared_ptr<DispObject>>) {
          throw DispatchException(DISP_E_TYPEMISMATCH, "an object is no number");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          if (v < INT32_MIN || v > INT32_MAX) throw DispatchException(DISP_E_OVERFLOW, "does not fit 32 bits");
          return static_cast<std::int32_t>(v);
        } else {
          return static_cast<std::int32_t>(v);
        }
      },
      v_);
}

std::int64_t Variant::ToInt64() const {
  // A stored 64-bit integer is returned whole; through double it could lose low bits above 2 to
  // the 53rd, and through ToLong it could overflow.
  if (const std::int64_t* v = std::get_if<std::int64_t>(&v_)) return *v;
  if (std::holds_alternative<float>(v_) || std::holds_alternative<double>(v_) || IsText())
    return std::llround(ToDouble());
  return ToLong();
}

bool Variant::ToBool() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  // Text is rounded first, so "0.4" is false while the number 0.4 is true.
  if (IsText()) return ToLong() != 0;
  if (IsObject()) return ToObject() != nullptr;
  return ToDouble() != 0;
}

double Variant::ToDouble() const {
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return 0;
        else if constexpr (std::is_same_v<T, bool>) return v ? -1.0 : 0.0;
        else if constexpr (std::is_same_v<T, std::string>) {
          char* end = nullptr;
          const double d = std::strtod(v.c_str(), &end);
          if (end == v.c_str()) throw DispatchException(DISP_E_TYPEMISMATCH, "not a number: " + v);
          return d;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<DispObject>>) {
          throw DispatchException(DISP_E_TYPEMISMATCH, "an object is no number");
        } else {
          return static_cast<double>(v);
        }
      },
      v_);
}

std::string Variant::ToString() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return {};
        else if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
        else if constexpr (std::is_same_v<T, std::string>) return v;
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          char buf[64];
          // Fifteen digits hide binary noise: the double 0.1 prints as 0.1, where seventeen would
          // give 0.10000000000000001.
          std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(v));
          return buf;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<DispObject>>) {
          throw DispatchException(DISP_E_TYPEMISMATCH, "an object is no text");
        } else {
          return std::to_string(v);
        }
      },
      v_);
}

std::shared_ptr<DispObject> Variant::ToObject() const {
  if (const auto* o = std::get_if<std::shared_ptr<DispObject>>(&v_)) return *o;
  if (IsEmpty()) return nullptr;
  throw DispatchException(DISP_E_TYPEMISMATCH, "not an object");
}

namespace {

std::string Key(std::string_view name) {
  std::string k(name);
  // tolower is undefined for a negative char, which CP932 bytes can be, hence the cast.
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

std::mutex& RegistryMutex() {
  static std::mutex mu;
  return mu;
}
std::map<std::string, OutsideControlFactory>& Registry() {
  // Allocated once and not destroyed, so lookups during static destruction still find the map.
  static auto* r = new std::map<std::string, OutsideControlFactory>;
  return *r;
}

}  // namespace

void RegisterOutsideControl(std::string_view name, OutsideControlFactory factory) {
  std::lock_guard lock(RegistryMutex());
  // A name registered again, in whatever case, replaces the earlier factory.
  Registry()[Key(name)] = std::move(factory);
}

std::unique_ptr<OutsideControl> CreateOutsideControl(std::string_view name) {
  OutsideControlFactory f;
  {
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(Key(name));
    if (it == Registry().end()) return nullptr;
    // The factory is copied and runs after the lock is released, so it may itself register or
    // create controls without deadlocking.
    f = it->second;
  }
  // Calling an empty std::function would throw, so it gives null like an unknown name.
  return f ? f() : nullptr;
}

bool IsOutsideControlRegistered(std::string_view name) {
  if (name.empty()) return false;
  std::lock_guard lock(RegistryMutex());
  return Registry().count(Key(name)) > 0;
}

}  // namespace fw
