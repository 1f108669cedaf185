/** @file
  The ids of the camera's progress texts as the update manager is given
  them. Naming each string here also keeps it in the string package: the
  build drops strings that no source names.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/FmpDeviceUpdateLib.h>
}

static_assert(STRING_TOKEN(STR_TITLE) == ZR_DEVICE_PROGRESS_TITLE_ID, "title");
static_assert(STRING_TOKEN(STR_EMPTY) == ZR_DEVICE_PROGRESS_LINE_ID, "line");
