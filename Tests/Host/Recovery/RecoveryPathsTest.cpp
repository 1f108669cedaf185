/** @file
  Manifest path normal form, the protected-path rule and path joining.
**/

#include <gtest/gtest.h>

#include <string>

#include "RecoveryPaths.h"

namespace {

using Recovery::IsProtectedPath;
using Recovery::kProtectedPaths;
using Recovery::NormalizeManifestPath;

std::u16string Text(const CHAR16 *Value)
{
  return std::u16string(reinterpret_cast<const char16_t *>(Value));
}

/// The normal form of Path, or the status that refuses it.
struct Normalized {
  EFI_STATUS Status;
  std::u16string Path;
};

Normalized Normalize(const std::u16string &Path)
{
  CHAR16 Out[Recovery::kMaxManifestPath + 1] = {};
  EFI_STATUS Status = NormalizeManifestPath(
    Zr::Span<CONST CHAR16>(reinterpret_cast<const CHAR16 *>(Path.data()), Path.size()), Out, Zr::CountOf(Out));
  return {Status, EFI_ERROR(Status) ? std::u16string() : Text(Out)};
}

/// What a manifest path leads to: refused, or protected, or written.
EFI_STATUS Judge(const std::u16string &Path)
{
  Normalized Result = Normalize(Path);
  if (EFI_ERROR(Result.Status)) {
    return Result.Status;
  }
  return IsProtectedPath(reinterpret_cast<const CHAR16 *>(Result.Path.c_str()), kProtectedPaths, 1)
           ? EFI_SECURITY_VIOLATION
           : EFI_SUCCESS;
}

TEST(ManifestPath, SpellingsOfTheProtectedFolderAreAllRefused)
{
  const std::u16string Refused[] = {
    u"efi/zr/devfw/image.bin",
    u"EFI\\ZR\\DEVFW\\Image.bin",
    u"/efi/zr/devfw/a",
    u"efi//zr///devfw/a",
    u"./efi/./zr/devfw/a",
    u"efi/zr/devfw./a",
    u"efi/zr./devfw/a",
    u"efi/zr/devfw",
    u"efi/zr",
    u"efi",
    u"efi/zr/devfw/",
    u"\\\\efi\\zr\\devfw",
  };
  for (const auto &Path : Refused) {
    EXPECT_EQ(Judge(Path), EFI_SECURITY_VIOLATION) << std::string(Path.begin(), Path.end());
  }
}

TEST(ManifestPath, DotDotAndDotOnlyComponentsAreRefused)
{
  for (const std::u16string Path : {u"../boot.efi", u"efi/../../x", u"a/b/..", u"a/.../b", u"efi\\..\\x"}) {
    EXPECT_EQ(Judge(Path), EFI_SECURITY_VIOLATION) << std::string(Path.begin(), Path.end());
  }
}

TEST(ManifestPath, OrdinaryPathsAreKeptWithTheirCase)
{
  EXPECT_EQ(Normalize(u"EFI\\Boot\\bootx64.efi").Path, u"EFI/Boot/bootx64.efi");
  EXPECT_EQ(Normalize(u"//sources//./boot.wim.").Path, u"sources/boot.wim");
  EXPECT_EQ(Judge(u"efi/zr/devfw2/a.bin"), EFI_SUCCESS);  // a sibling that only begins with the name
  EXPECT_EQ(Judge(u"efi/zr/devfwx"), EFI_SUCCESS);
  EXPECT_EQ(Judge(u"efi/boot/bootx64.efi"), EFI_SUCCESS);
}

TEST(ManifestPath, EmptyAndOverlongComponentsAreInvalid)
{
  EXPECT_EQ(Normalize(u"").Status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(Normalize(u"/./").Status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(Normalize(std::u16string(99, u'a')).Status, EFI_SUCCESS);
  EXPECT_EQ(Normalize(std::u16string(100, u'a')).Status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(Normalize(u"a/" + std::u16string(300, u'b').substr(0, 99) + u"/" + std::u16string(200, u'c').substr(0, 99) +
                      u"/" + std::u16string(99, u'd'))
              .Status,
            EFI_BUFFER_TOO_SMALL);
}

TEST(ProtectedPath, RuleAsStatedForTreeWalks)
{
  // DeleteTree passes joined paths as they are; the rule itself folds case and separators.
  struct Case {
    const char16_t *Path;
    BOOLEAN Protected;
  } Cases[] = {
    {u"efi", TRUE},       {u"efi/zr", TRUE},      {u"EFI\\ZR\\DevFw", TRUE}, {u"efi/zr/devfw/x/y", TRUE},
    {u"efi/boot", FALSE}, {u"efi/zr/dev", FALSE}, {u"efi/zr/devfw2", FALSE}, {u"", FALSE},
    {u"efi2", FALSE},     {u"ef", FALSE},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(IsProtectedPath(reinterpret_cast<const CHAR16 *>(Entry.Path), kProtectedPaths, 1), Entry.Protected)
      << std::string(Entry.Path, Entry.Path + std::char_traits<char16_t>::length(Entry.Path));
  }
}

TEST(JoinPath, SeparatorOnlyWhenNeededAndBackslashesTurned)
{
  struct Case {
    const char16_t *A;
    const char16_t *B;
    const char16_t *Joined;
  } Cases[] = {
    {u"http://h/dir", u"recovery.mft", u"http://h/dir/recovery.mft"},
    {u"http://h/dir/", u"recovery.mft", u"http://h/dir/recovery.mft"},
    {u"ftp://h\\dir\\", u"efi\\boot\\x.efi", u"ftp://h/dir/efi/boot/x.efi"},
    {u"a", u"/b", u"a/b"},
    {nullptr, u"x\\y", u"x/y"},
    {u"x\\y", nullptr, u"x/y"},
  };
  for (const Case &Entry : Cases) {
    auto *A = reinterpret_cast<const CHAR16 *>(Entry.A);
    auto *B = reinterpret_cast<const CHAR16 *>(Entry.B);
    std::u16string Out(Recovery::JoinedPathCapacity(A, B), u'\0');
    ASSERT_EQ(Recovery::JoinPathInto(A, B, TRUE, reinterpret_cast<CHAR16 *>(Out.data()), Out.size()), EFI_SUCCESS);
    EXPECT_EQ(Text(reinterpret_cast<CHAR16 *>(Out.data())), Entry.Joined);
  }
  CHAR16 Small[4];
  EXPECT_EQ(Recovery::JoinPathInto(reinterpret_cast<const CHAR16 *>(u"ab"), reinterpret_cast<const CHAR16 *>(u"c"),
                                   FALSE, Small, 4),
            EFI_BUFFER_TOO_SMALL);
}

}  // namespace
