/** @file
  Task-priority scopes.
**/

#ifndef ZR_TPL_H_
#define ZR_TPL_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
}

namespace Zr {

/// Runs a scope at TPL_APPLICATION, for flows that show dialogs from a
/// callback, and restores the caller's level on every way out.
class ApplicationTplScope {
public:
  ApplicationTplScope()
  {
    mOld = gBS->RaiseTPL(TPL_HIGH_LEVEL);
    gBS->RestoreTPL(TPL_APPLICATION);
  }
  ~ApplicationTplScope()
  {
    if (mOld > TPL_APPLICATION) {
      gBS->RaiseTPL(mOld);
    }
  }
  ApplicationTplScope(const ApplicationTplScope &) = delete;
  ApplicationTplScope &operator=(const ApplicationTplScope &) = delete;

  EFI_TPL Previous() const { return mOld; }

private:
  EFI_TPL mOld;
};

/// Raises to Level for the scope and restores afterwards.
class RaisedTplScope {
public:
  explicit RaisedTplScope(EFI_TPL Level) : mOld(gBS->RaiseTPL(Level)) {}
  ~RaisedTplScope() { gBS->RestoreTPL(mOld); }
  RaisedTplScope(const RaisedTplScope &) = delete;
  RaisedTplScope &operator=(const RaisedTplScope &) = delete;

private:
  EFI_TPL mOld;
};

}  // namespace Zr

#endif
