#pragma once
// Hosting of outside controls by dispatch id: properties, methods and events
// addressed by number, with a variant type for their arguments, so that the
// grid and the graph controls plug into dialogs and views.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/fw/types.h"

namespace fw {

class CWnd;
class CDC;

constexpr WORD DISPATCH_METHOD = 0x1, DISPATCH_PROPERTYGET = 0x2, DISPATCH_PROPERTYPUT = 0x4,
               DISPATCH_PROPERTYPUTREF = 0x8;

// An object passed by reference through a dispatch call (a picture, a font...).
class DispObject {
 public:
  virtual ~DispObject() = default;
};

// A value of a dispatch call: empty, boolean, short, long, 64-bit integer,
// float, double, text (CP932) or an object. The 64-bit integer carries what
// needs the width of a pointer (the address of a caller's memory); it is
// never made from a plain number by accident.
class Variant {
 public:
  using Value = std::variant<std::monostate, bool, std::int16_t, std::int32_t, float, double, std::string,
                             std::shared_ptr<DispObject>, std::int64_t>;
  Variant() = default;
  Variant(bool v) : v_(v) {}
  Variant(std::int16_t v) : v_(v) {}
  Variant(std::int32_t v) : v_(v) {}
  explicit Variant(std::int64_t v) : v_(v) {}
  Variant(float v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(const char* v) : v_(std::string(v ? v : "")) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(std::shared_ptr<DispObject> v) : v_(std::move(v)) {}

  bool IsEmpty() const { return v_.index() == 0; }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  bool IsObject() const { return std::holds_alternative<std::shared_ptr<DispObject>>(v_); }
  bool IsInt64() const { return std::holds_alternative<std::int64_t>(v_); }
  // Conversions as automation coerces: numbers between each other, texts by
  // their decimal value, booleans as -1/0. Throws DispatchException on a text
  // that is no number, and DISP_E_OVERFLOW when a 64-bit integer does not fit
  // 32 bits.
  std::int32_t ToLong() const;
  std::int64_t ToInt64() const;
  std::int16_t ToShort() const { return static_cast<std::int16_t>(ToLong()); }
  bool ToBool() const;
  double ToDouble() const;
  std::string ToString() const;
  std::shared_ptr<DispObject> ToObject() const;
  const Value& value() const { return v_; }
  friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

 private:
  Value v_;
};

// The arguments of an event; handlers may write into those the control passes by reference.
struct DispArgs {
  std::vector<Variant> args;
  Variant& operator[](std::size_t i) { return args.at(i); }
  const Variant& operator[](std::size_t i) const { return args.at(i); }
  std::size_t size() const { return args.size(); }
};

// A refused call (unknown member, wrong argument, out of range).
class DispatchException : public std::runtime_error {
 public:
  DispatchException(std::int32_t code, const std::string& what) : std::runtime_error(what), code_(code) {}
  std::int32_t code() const { return code_; }

 private:
  std::int32_t code_;
};
constexpr std::int32_t DISP_E_MEMBERNOTFOUND = static_cast<std::int32_t>(0x80020003);
constexpr std::int32_t DISP_E_TYPEMISMATCH = static_cast<std::int32_t>(0x80020005);
constexpr std::int32_t DISP_E_OVERFLOW = static_cast<std::int32_t>(0x8002000A);
constexpr std::int32_t DISP_E_BADINDEX = static_cast<std::int32_t>(0x8002000B);
constexpr std::int32_t DISP_E_BADPARAMCOUNT = static_cast<std::int32_t>(0x8002000E);

// An outside control: everything by dispatch id. The hosting window owns it.
class OutsideControl {
 public:
  virtual ~OutsideControl() = default;
  // Property get/put or method call; throws DispatchException when refused.
  virtual Variant Invoke(DISPID dispid, WORD flags, const std::vector<Variant>& args) = 0;
  // The control's own drawing into a surface at a rectangle (screen painting, printing).
  virtual void Draw(CDC& dc, const CRect& bounds) {}
  // Called when the host window is created, resized or about to be destroyed.
  virtual void OnAttach(CWnd* host) {}
  virtual void OnHostSize(int cx, int cy) {}
  virtual void OnDetach() {}
  // The host window's input, once the system's class bound to the host has
  // seen it and passed it on (its Default()): mouse buttons, moves and the
  // wheel, keys and characters, the focus coming and going, the host's own
  // scroll bars, capture changes and the dialog-code question (WM_GETDLGCODE).
  // True when the control took it; `result` is then the answer.
  virtual bool OnHostMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) { return false; }
  // The properties a dialog template gives the control ("Name=value;..."),
  // after its creation and before anyone calls it.
  virtual void LoadProperties(std::string_view properties) {}

  CWnd* Host() const { return host_; }
  // Asks the host to paint the control again.
  void Invalidate();
  // Raises an event: the host window reflects it, then its parent's sinks get it.
  void FireEvent(DISPID dispid, DispArgs& args);
  void FireEvent(DISPID dispid, std::vector<Variant> args = {}) {
    DispArgs a{std::move(args)};
    FireEvent(dispid, a);
  }

 private:
  friend class CWnd;
  CWnd* host_ = nullptr;
};

using OutsideControlFactory = std::function<std::unique_ptr<OutsideControl>()>;
// Registers a control class under one or more names (a name such as "Grid" and
// its class id text); names are compared without regard to case.
void RegisterOutsideControl(std::string_view name, OutsideControlFactory factory);
std::unique_ptr<OutsideControl> CreateOutsideControl(std::string_view name);
bool IsOutsideControlRegistered(std::string_view name);

}  // namespace fw
