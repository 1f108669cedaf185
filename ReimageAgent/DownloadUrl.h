/** @file
  The base URL of the network source: the configured URL with the user name
  and password of the agent settings.
**/

#ifndef REIMAGE_AGENT_DOWNLOAD_URL_H_
#define REIMAGE_AGENT_DOWNLOAD_URL_H_

#include <Zr/Cxx.h>

namespace Recovery {

/// Characters BuildDownloadUrl may need, terminator included.
UINTN DownloadUrlCapacity(CONST CHAR8 *Url, CONST CHAR8 *UserName, CONST CHAR8 *Password);

/// Url with "UserName:Password@" put right behind the "://" of its scheme
/// (any scheme), or in front of a URL without one. The credentials are
/// percent-encoded where a character would change the host or the path.
/// Without a user name the URL is copied unchanged.
EFI_STATUS BuildDownloadUrl(CONST CHAR8 *Url, CONST CHAR8 *UserName, CONST CHAR8 *Password, CHAR8 *Out, UINTN Capacity);

/// Length of the scheme with its "://", or 0 when Url starts with none.
UINTN SchemePrefixLength(CONST CHAR8 *Url);

}  // namespace Recovery

#endif
