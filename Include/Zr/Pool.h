/** @file
  Owners of boot-services pool buffers.
**/

#ifndef ZR_POOL_H_
#define ZR_POOL_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/MemoryAllocationLib.h>
}

namespace Zr {

/// Sole owner of a pool buffer; frees it when it goes out of scope.
template <typename T>
class PoolPtr {
public:
  constexpr PoolPtr() = default;
  explicit PoolPtr(T *Buffer) : mBuffer(Buffer) {}
  PoolPtr(const PoolPtr &) = delete;
  PoolPtr &operator=(const PoolPtr &) = delete;
  PoolPtr(PoolPtr &&Other) : mBuffer(Exchange<T *>(Other.mBuffer, nullptr)) {}
  PoolPtr &operator=(PoolPtr &&Other)
  {
    if (this != &Other) {
      Reset(Exchange<T *>(Other.mBuffer, nullptr));
    }
    return *this;
  }
  ~PoolPtr() { Reset(); }

  T *Get() const { return mBuffer; }
  T *operator->() const { return mBuffer; }
  T &operator[](UINTN Index) const { return mBuffer[Index]; }
  explicit operator bool() const { return mBuffer != nullptr; }

  /// The slot itself, for APIs that allocate into a pointer they are given.
  /// Only valid while empty, so nothing is leaked.
  T **Slot()
  {
    Reset();
    return &mBuffer;
  }

  VOID **VoidSlot() { return reinterpret_cast<VOID **>(Slot()); }

  /// Gives the buffer up to a caller that frees it.
  T *Release() { return Exchange<T *>(mBuffer, nullptr); }

  VOID Reset(T *Buffer = nullptr)
  {
    if (mBuffer != nullptr) {
      FreePool(const_cast<VOID *>(static_cast<const VOID *>(mBuffer)));
    }
    mBuffer = Buffer;
  }

private:
  T *mBuffer = nullptr;
};

/// A zeroed pool buffer for Count objects of T; empty on failure.
/// T may itself be a pointer type: then it is an array of pointers.
template <typename T>
inline PoolPtr<T> AllocateZeroed(UINTN Count = 1)
{
  if ((Count == 0) || (Count > MAX_UINTN / sizeof(T))) {  // NOLINT(bugprone-sizeof-expression)
    return PoolPtr<T>();
  }
  return PoolPtr<T>(static_cast<T *>(AllocateZeroPool(Count * sizeof(T))));  // NOLINT(bugprone-sizeof-expression)
}

}  // namespace Zr

#endif
