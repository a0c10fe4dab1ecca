// Run-time class information of the framework classes: each class that declares it names itself
// and its base, so that code can ask an object for its class name (GetRuntimeClass) and whether
// it is of a class or one derived from it (IsKindOf). The records are static and never freed.
#pragma once

#include "shared/export.h"

struct VEXO_EXPORT CRuntimeClass {
  const char* m_lpszClassName;        // the class's name as written in the code
  const CRuntimeClass* m_pBaseClass;  // null for the root

  // Whether this class is `base` or derives from it.
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// The record of class `name` (declared by DECLARE_DYNAMIC).
#define RUNTIME_CLASS(name) (&name::class##name)

// In a class body: declares the class's record and overrides GetRuntimeClass.
#define DECLARE_DYNAMIC(name)                        \
 public:                                             \
  static const CRuntimeClass class##name;            \
  const CRuntimeClass* GetRuntimeClass() const override

// In one source file: defines the record of `name`, derived from `base`.
#define IMPLEMENT_DYNAMIC(name, base)                                          \
  const CRuntimeClass name::class##name = {#name, RUNTIME_CLASS(base)};        \
  const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

// The root of the framework's classes: run-time class information only.
class VEXO_EXPORT CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Whether the object is of class `c` or of a class derived from it.
  bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }
};
