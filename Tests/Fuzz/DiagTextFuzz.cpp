/** @file
  Fuzz target of the remote diagnostics' text work: URL tests, percent
  encoding, credentials in URLs, log and application names and archive
  entry paths.

  Input layout: the whole input is a NUL-free ASCII text (cut at its first
  NUL) and, widened, a UTF-16 text; its halves serve as the two operands of
  the helpers that take two.
**/

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DiagText.h"
#include "HostLibc.h"

namespace {

/// A parser result must be a terminated text of plausible length.
template <typename Char>
void Check(Char *Text, size_t Limit)
{
  if (Text == nullptr) {
    return;
  }
  size_t Length = 0;
  while (Text[Length] != 0) {
    if (++Length > Limit) {
      __builtin_trap();
    }
  }
  FreePool(Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  std::vector<CHAR8> Narrow;
  for (size_t Index = 0; (Index < Size) && (Data[Index] != 0); Index++) {
    Narrow.push_back(static_cast<CHAR8>(Data[Index]));
  }
  const size_t Half = Narrow.size() / 2;
  std::vector<CHAR8> First(Narrow.begin(), Narrow.begin() + Half);
  std::vector<CHAR8> Second(Narrow.begin() + Half, Narrow.end());
  Narrow.push_back(0);
  First.push_back(0);
  Second.push_back(0);
  std::vector<CHAR16> Wide;
  for (size_t Index = 0; Index + 1 < Size; Index += 2) {
    CHAR16 Char = static_cast<CHAR16>(Data[Index] | (Data[Index + 1] << 8));
    if (Char == 0) {
      break;
    }
    Wide.push_back(Char);
  }
  std::vector<CHAR16> WideFirst(Wide.begin(), Wide.begin() + Wide.size() / 2);
  Wide.push_back(0);
  WideFirst.push_back(0);

  const size_t Limit = 3 * (Size + 16) + 32;
  (void)Diag::IsFtpUrl(Narrow.data());
  (void)Diag::IsMailUrl(Narrow.data());
  Check(Diag::PercentEncode(Narrow.data()), Limit);
  Check(Diag::PercentEncodeWide(Wide.data()), 9 * Size + 32);
  Check(Diag::JoinUrl(First.data(), Second.data()), Limit);
  Check(Diag::InsertUrlCredentials(Wide.data(), WideFirst.data(), Wide.data()), Limit);
  Check(Diag::InsertAtDash(First.data(), Second.data()), Limit);
  Check(Diag::AppNameFromUrl(Narrow.data()), Limit);
  Check(Diag::RemoteLogName(First.data(), Second.data()), Limit);

  CHAR16 *Path = nullptr;
  if (!EFI_ERROR(Diag::ArchiveEntryPath(Narrow.data(), &Path))) {
    // No accepted path may hold a ".." component or a '/'.
    for (size_t Index = 0; Path[Index] != 0; Index++) {
      bool Start = (Index == 0) || (Path[Index - 1] == u'\\');
      if (Path[Index] == u'/' || (Start && Path[Index] == u'.' && Path[Index + 1] == u'.' &&
                                  (Path[Index + 2] == 0 || Path[Index + 2] == u'\\'))) {
        __builtin_trap();
      }
    }
    FreePool(Path);
  }
  return 0;
}
