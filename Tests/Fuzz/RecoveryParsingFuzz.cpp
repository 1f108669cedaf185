/** @file
  Fuzz target of the recovery agent's parsers: the manifest text (agent
  version, header line, non-entry lines, entry fields), manifest paths and
  their protected-path test, the download URL and IPv4 text.

  Input layout: byte 0 picks nothing; the whole input is used by every
  parser, as bytes and as UTF-16 text, so one corpus serves all of them.
**/

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DownloadUrl.h"
#include "ManifestText.h"
#include "RecoveryPaths.h"

extern "C" {
#include <Library/ZrNetworkSetupLib.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  using namespace Recovery;
  Zr::ByteView Bytes(Data, Size);
  (void)FindAgentVersion(Bytes);

  // The manifest as the driver sees it: ASCII widened to CHAR16.
  std::vector<CHAR16> Text(Data, Data + Size);
  Zr::Span<CONST CHAR16> Chars(Text.data(), Text.size());
  UINTN Body = 0;
  if (FindBodyStart(Chars, &Body)) {
    UINTN Skipped = SkipNonEntryLines(Chars.From(Body));
    if (Skipped > Chars.Size() - Body) {
      __builtin_trap();
    }
  }
  DecodedEntry Entry;
  UINTN Half = Text.size() / 2;
  (void)DecodeEntryFields(Chars.Sub(0, Half), Chars.From(Half), &Entry);

  // A manifest path: its normal form must never be protected in disguise.
  CHAR16 Normal[kMaxManifestPath + 1];
  if (!EFI_ERROR(NormalizeManifestPath(Chars, Normal, kMaxManifestPath + 1))) {
    for (UINTN Index = 0; Normal[Index] != 0; Index++) {
      if ((Normal[Index] == L'\\') || ((Normal[Index] == L'/') && (Normal[Index + 1] == L'/'))) {
        __builtin_trap();
      }
    }
    (void)IsProtectedPath(Normal, kProtectedPaths, 1);
  }

  // NUL-terminated ASCII for the URL and address parsers.
  std::vector<CHAR8> Ascii(Data, Data + Size);
  Ascii.push_back(0);
  UINTN Split = strlen(Ascii.data()) / 2;
  std::vector<CHAR8> User(Ascii.begin(), Ascii.begin() + Split);
  User.push_back(0);
  std::vector<CHAR8> Url(DownloadUrlCapacity(Ascii.data(), User.data(), User.data()));
  if (BuildDownloadUrl(Ascii.data(), User.data(), User.data(), Url.data(), Url.size()) != EFI_SUCCESS) {
    __builtin_trap();  // the stated capacity is always enough
  }
  EFI_IPv4_ADDRESS Address;
  (void)ParseIpv4Address(Ascii.data(), &Address);
  return 0;
}
