#pragma once
// Run-time classes: what a window, view, frame or document is (IsKindOf) and
// how the framework makes one from its class (dynamic creation).
#include <string_view>

namespace fw {

class CObject;
class CArchive;

struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  CObject* (*m_pfnCreateObject)();  // null when the class is not dynamically creatable

  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  bool IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
      if (c == base) return true;
    return false;
  }
};

class CObject {
 public:
  virtual ~CObject() = default;
  static const CRuntimeClass* GetThisClass();
  virtual const CRuntimeClass* GetRuntimeClass() const { return GetThisClass(); }
  bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }
  virtual void Serialize(CArchive&) {}
};

}  // namespace fw

// In the class: FW_DECLARE_DYNAMIC(CMyView) or FW_DECLARE_DYNCREATE(CMyView).
// In one source file: FW_IMPLEMENT_DYNAMIC(CMyView, fw::CView) or FW_IMPLEMENT_DYNCREATE(...).
#define FW_DECLARE_DYNAMIC(cls)                                          \
 public:                                                                 \
  static const ::fw::CRuntimeClass* GetThisClass();                      \
  const ::fw::CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }

#define FW_DECLARE_DYNCREATE(cls) \
  FW_DECLARE_DYNAMIC(cls)         \
  static ::fw::CObject* CreateObject();

#define FW_IMPLEMENT_DYNAMIC(cls, base)                                   \
  const ::fw::CRuntimeClass* cls::GetThisClass() {                        \
    static const ::fw::CRuntimeClass rc{#cls, base::GetThisClass(), nullptr}; \
    return &rc;                                                           \
  }

#define FW_IMPLEMENT_DYNCREATE(cls, base)                                          \
  ::fw::CObject* cls::CreateObject() { return new cls; }                           \
  const ::fw::CRuntimeClass* cls::GetThisClass() {                                 \
    static const ::fw::CRuntimeClass rc{#cls, base::GetThisClass(), &cls::CreateObject}; \
    return &rc;                                                                    \
  }

#define FW_RUNTIME_CLASS(cls) (cls::GetThisClass())
