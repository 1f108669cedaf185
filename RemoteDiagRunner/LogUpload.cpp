/** @file
  The upload of the log files that the diagnostics application left on the
  RAM disk, under names that tell the machine and the time.
**/

#include "DiagText.h"
#include "RemoteDiagRunner.h"

extern "C" {
#include <IndustryStandard/SmBios.h>
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrTimeLib.h>
#include <Protocol/NetworkClient.h>
#include <Protocol/Smbios.h>
}

namespace Diag {
namespace {

// The lists end with an empty name.
constexpr const CHAR8 *kManualLogs[] = {"SystemDiags-.html", "SystemDiagsCeeHistory.log", "SystemDiags.log", ""};
constexpr const CHAR8 *kAutomaticLogs[] = {"\\Logs\\factory.csv",        "SystemDiagsCeeHistory.log", "SystemDiags.log",
                                           "SystemCheckDataCollect.log", "SystemCheck.log",           ""};

constexpr UINTN kSerialOffset = 7;  // SMBIOS type 1: Serial Number string
constexpr UINTN kSkuOffset = 25;    // SMBIOS type 1: SKU Number string

/// String Number of an SMBIOS structure; NULL for 0 or beyond its strings.
const CHAR8 *SmbiosString(const EFI_SMBIOS_TABLE_HEADER *Record, UINT8 Number)
{
  if (Number == 0) {
    return nullptr;
  }
  const CHAR8 *Text = reinterpret_cast<const CHAR8 *>(Record) + Record->Length;
  for (UINT8 Index = 1; *Text != 0; Index++) {
    if (Index == Number) {
      return Text;
    }
    Text += AsciiStrLen(Text) + 1;
  }
  return nullptr;
}

CHAR8 *CopyOr(const CHAR8 *Text, const CHAR8 *Fallback)
{
  if ((Text == nullptr) || (*Text == 0) || (AsciiStrCmp(Text, " ") == 0)) {
    Text = Fallback;
  }
  return static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(Text), Text));
}

/// The serial and SKU numbers of the system record.
VOID ReadSystemIdentity(CHAR8 **Serial, CHAR8 **Sku)
{
  const CHAR8 *SerialText = nullptr;
  const CHAR8 *SkuText = nullptr;
  EFI_SMBIOS_PROTOCOL *Smbios = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Smbios)))) {
    EFI_SMBIOS_HANDLE Handle = SMBIOS_HANDLE_PI_RESERVED;
    EFI_SMBIOS_TYPE Type = EFI_SMBIOS_TYPE_SYSTEM_INFORMATION;
    EFI_SMBIOS_TABLE_HEADER *Record = nullptr;
    if (!EFI_ERROR(Smbios->GetNext(Smbios, &Handle, &Type, &Record, nullptr)) && (Record != nullptr)) {
      const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Record);
      if (Record->Length > kSerialOffset) {
        SerialText = SmbiosString(Record, Bytes[kSerialOffset]);
      }
      if (Record->Length > kSkuOffset) {
        SkuText = SmbiosString(Record, Bytes[kSkuOffset]);
      }
    }
  }
  *Serial = CopyOr(SerialText, "UNKNOWNSERIAL");
  *Sku = CopyOr(SkuText, "UNKNOWNSKU");
}

/// CHAR8 file name to a volume path.
CHAR16 *WidePath(const CHAR8 *Name)
{
  UINTN Length = AsciiStrLen(Name);
  Zr::PoolPtr<CHAR16> Path = Zr::AllocateZeroed<CHAR16>(Length + 1);
  for (UINTN Index = 0; Path && (Index < Length); Index++) {
    Path[Index] = static_cast<UINT8>(Name[Index]);
  }
  return Path.Release();
}

}  // namespace

EFI_STATUS BuildLogBaseName(CHAR8 **BaseName, CHAR8 **Serial)
{
  Zr::PoolPtr<CHAR8> SerialText;
  Zr::PoolPtr<CHAR8> Sku;
  ReadSystemIdentity(SerialText.Slot(), Sku.Slot());
  Zr::PoolPtr<CHAR8> Stamp;
  EFI_TIME Now;
  if (EFI_ERROR(gRT->GetTime(&Now, nullptr))) {
    Stamp.Reset(static_cast<CHAR8 *>(AllocateCopyPool(sizeof("NOTFOUND.log"), "NOTFOUND.log")));
  } else {
    Zr::PoolPtr<CHAR8> Iso(FormatIsoTimeStamp(&Now));
    if (Iso) {
      UINTN Size = AsciiStrSize(Iso.Get()) + 4;
      Stamp.Reset(static_cast<CHAR8 *>(AllocateZeroPool(Size)));
      if (Stamp) {
        AsciiSPrint(Stamp.Get(), Size, "%a.log", Iso.Get());
      }
    }
  }
  if (!SerialText || !Sku || !Stamp) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Size = AsciiStrLen(SerialText.Get()) + AsciiStrLen(Sku.Get()) + AsciiStrLen(Stamp.Get()) + 3;
  *BaseName = static_cast<CHAR8 *>(AllocateZeroPool(Size));
  if (*BaseName == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  AsciiSPrint(*BaseName, Size, "%a_%a_%a", SerialText.Get(), Sku.Get(), Stamp.Get());
  *Serial = SerialText.Release();
  return EFI_SUCCESS;
}

EFI_STATUS UploadLogFiles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs, CHAR8 *UploadUrl, ZR_DIAG_PROGRESS Progress)
{
  if ((Fs == nullptr) || (UploadUrl == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_NETWORK_CLIENT_PROTOCOL *Client = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrNetworkClientProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Client));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<CHAR8> BaseName;
  Zr::PoolPtr<CHAR8> Serial;
  Status = BuildLogBaseName(BaseName.Slot(), Serial.Slot());
  if (EFI_ERROR(Status)) {
    return Status;
  }

  const CHAR8 *const *Names = gAutomaticMode ? kAutomaticLogs : kManualLogs;
  const BOOLEAN Directory = IsFtpUrl(UploadUrl);
  UINTN Found = 0;
  for (UINTN Index = 0; Names[Index][0] != 0; Index++) {
    Zr::PoolPtr<CHAR8> Name;
    if (!gAutomaticMode && (Index == 0)) {
      Name.Reset(InsertAtDash(Serial.Get(), Names[Index]));
    } else {
      Name.Reset(static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(Names[Index]), Names[Index])));
    }
    Zr::PoolPtr<CHAR16> Path(Name ? WidePath(Name.Get()) : nullptr);
    if (!Path) {
      return EFI_OUT_OF_RESOURCES;
    }

    EFI_FILE_PROTOCOL *Root = nullptr;
    Status = Fs->OpenVolume(Fs, &Root);
    if (EFI_ERROR(Status)) {
      break;
    }
    Zr::PoolPtr<UINT8> Data;
    UINTN Size = 0;
    Status = ReadWholeFile(Root, Path.Get(), Data.VoidSlot(), &Size);
    Root->Close(Root);
    if (Status == EFI_NOT_FOUND) {
      Status = EFI_SUCCESS;
      continue;
    }
    if (EFI_ERROR(Status)) {
      break;  // a log that is there but unreadable is reported as such
    }
    Found++;

    Zr::PoolPtr<CHAR8> Remote(RemoteLogName(BaseName.Get(), Name.Get()));
    if (!Remote) {
      return EFI_OUT_OF_RESOURCES;
    }
    // The targets hold the credentials: wiped when done.
    SecretText<CHAR8> Joined(Directory ? JoinUrl(UploadUrl, Remote.Get()) : nullptr);
    if (Directory && !Joined) {
      return EFI_OUT_OF_RESOURCES;
    }
    BOOLEAN ToUrl = !Directory;
    Client->SetClientOption(Client, ZR_NET_OPTION_UPLOAD_TO_URL, &ToUrl);
    SetTransferProgress(Progress);
    Status = Client->UploadFile(Client, Remote.Get(), Directory ? Joined.Get() : UploadUrl, Data.Get(), Size,
                                ForwardTransferProgress);
    SetTransferProgress(nullptr);
    if (EFI_ERROR(Status)) {
      break;
    }
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return (Found == 0) ? ZR_DIAG_STATUS_NO_LOGS : Status;
}

}  // namespace Diag
