/** @file
  The rows of the per-port question table.
**/

#include "UsbPortOptions.h"

namespace UsbPorts {

UINTN PlanPortRows(CONST UINT8 (&PortCounts)[kGroupCount], PortRow (&Rows)[kTableRows])
{
  UINTN Count = 0;
  for (UINT8 Group = 1; Group <= kGroupCount; Group++) {
    UINT8 Ports = PortCounts[Group - 1];
    if (Ports == 0) {
      continue;
    }
    // Ten port names exist per group.
    if (Ports > kPortsPerGroup) {
      Ports = kPortsPerGroup;
    }
    for (UINT8 Port = 0; Port <= Ports; Port++) {
      // A single-port group has only its group row.
      if ((Port == 1) && (Ports == 1)) {
        continue;
      }
      // The table and the question ids hold twenty rows; later ports get none.
      if (Count == kTableRows) {
        return Count;
      }
      Rows[Count++] = {Group, Port};
    }
  }
  return Count;
}

}  // namespace UsbPorts
