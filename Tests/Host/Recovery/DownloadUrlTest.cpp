/** @file
  The base URL with the agent's credentials.
**/

#include <gtest/gtest.h>

#include <string>

#include "DownloadUrl.h"

namespace {

std::string Build(const char *Url, const char *User, const char *Password)
{
  std::string Out(Recovery::DownloadUrlCapacity(Url, User, Password), '\0');
  EFI_STATUS Status = Recovery::BuildDownloadUrl(Url, User, Password, Out.data(), Out.size());
  EXPECT_EQ(Status, EFI_SUCCESS);
  return std::string(Out.c_str());
}

TEST(DownloadUrl, CredentialsGoBehindTheSchemeOfAnyScheme)
{
  struct Case {
    const char *Url;
    const char *User;
    const char *Password;
    const char *Expected;
  } Cases[] = {
    {"ftp://10.0.2.2/rec", "agent", "", "ftp://agent:@10.0.2.2/rec"},
    {"http://h/rec/", "u", "p", "http://u:p@h/rec/"},
    {"https://h/rec", "u", "p", "https://u:p@h/rec"},
    {"HTTP://h/rec", "u", "p", "HTTP://u:p@h/rec"},
    {"http://h/rec", "", "secret", "http://h/rec"},
    {"h/rec", "u", "p", "u:p@h/rec"},  // no scheme: as stated, in front
    {"1http://h", "u", "p", "u:p@1http://h"},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(Build(Entry.Url, Entry.User, Entry.Password), Entry.Expected) << Entry.Url;
  }
}

TEST(DownloadUrl, CharactersThatWouldMoveTheHostOrPathAreEncoded)
{
  EXPECT_EQ(Build("http://h/r", "dom\\user", "p@ss:w/rd?#%"), "http://dom%5Cuser:p%40ss%3Aw%2Frd%3F%23%25@h/r");
  EXPECT_EQ(Build("ftp://h/", "a b", "x\x7f\xff"), "ftp://a%20b:x%7F%FF@h/");
  EXPECT_EQ(Build("ftp://h/", "safe-._~!$&'()*+,;=", "1"), "ftp://safe-._~!$&'()*+,;=:1@h/");
}

TEST(DownloadUrl, RoomIsCheckedNotOverrun)
{
  char Out[8];
  EXPECT_EQ(Recovery::BuildDownloadUrl("http://host/", "u", "p", Out, sizeof(Out)), EFI_BUFFER_TOO_SMALL);
}

}  // namespace
