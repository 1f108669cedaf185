/** @file
  QEMU's fw_cfg files through the I/O-port interface alone. SMM has no
  QemuFwCfgLib instance: the DXE one waits for DXE protocols that the SMM
  dispatcher never sees, and its DMA transfers cannot reach SMRAM.
**/

#ifndef ZR_FW_CFG_PORTS_H_
#define ZR_FW_CFG_PORTS_H_

#include <Uefi.h>

namespace Zr::Probe {

/// Reads fw_cfg file Name into Buffer; FALSE when it is missing or larger
/// than Capacity. *Size receives its length.
BOOLEAN ReadFwCfgFile(CONST CHAR8 *Name, CHAR8 *Buffer, UINTN Capacity, UINTN *Size);

}  // namespace Zr::Probe

#endif
