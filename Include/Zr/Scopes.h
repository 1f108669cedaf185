/** @file
  Scope owners for the common library's paired calls: the console bracket,
  borrowed SMM communication buffers and open files.
**/

#ifndef ZR_SCOPES_H_
#define ZR_SCOPES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ZrCommonLib.h>
}

namespace Zr {

/// BeginConsoleDialog now, EndConsoleDialog on every way out.
class ConsoleDialogScope {
public:
  ConsoleDialogScope() { BeginConsoleDialog(); }
  ~ConsoleDialogScope() { EndConsoleDialog(); }
  ConsoleDialogScope(const ConsoleDialogScope &) = delete;
  ConsoleDialogScope &operator=(const ConsoleDialogScope &) = delete;
};

/// Scrubs and hands back every borrowed communication buffer on every way out.
class CommBufferScope {
public:
  CommBufferScope() = default;
  ~CommBufferScope() { ReleaseCommBuffers(); }
  CommBufferScope(const CommBufferScope &) = delete;
  CommBufferScope &operator=(const CommBufferScope &) = delete;
};

/// Sole owner of an open EFI_FILE_PROTOCOL; closes it when it goes.
class FileHandle {
public:
  constexpr FileHandle() = default;
  explicit FileHandle(EFI_FILE_PROTOCOL *File) : mFile(File) {}
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;
  FileHandle(FileHandle &&Other) : mFile(Exchange<EFI_FILE_PROTOCOL *>(Other.mFile, nullptr)) {}
  ~FileHandle() { Reset(); }

  EFI_FILE_PROTOCOL *Get() const { return mFile; }
  EFI_FILE_PROTOCOL *operator->() const { return mFile; }
  explicit operator bool() const { return mFile != nullptr; }
  EFI_FILE_PROTOCOL **Slot()
  {
    Reset();
    return &mFile;
  }
  VOID Reset()
  {
    if (mFile != nullptr) {
      mFile->Close(mFile);
      mFile = nullptr;
    }
  }

private:
  EFI_FILE_PROTOCOL *mFile = nullptr;
};

}  // namespace Zr

#endif
