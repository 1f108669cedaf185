/** @file
  Booting a load option: policy refusal, numbering of a new option,
  BootCurrent around the attempt, the launch record, the interactive mode
  around a disk with an encrypted volume, the Secure Boot refusal message and
  the console's graphics modes.
**/

#include "BootVariables.h"

#include <cstring>

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/GraphicsOutput.h>
}

#include "BlockDevice.h"
#include "BootServiceDoubles.h"

namespace {

using namespace BootTest;

// Status code values that the tests look up with Reported.
constexpr UINT64 kReadyToBoot = 0x03051001;
constexpr UINT64 kLoadError = 0x03051002;
constexpr UINT64 kLoaderStart = 0x03058001;

// Serves both as the option's device path and as the key of its file in ImageFiles. Its first two
// nodes equal those of EncryptedDisk, which ties the loader to that disk.
const Bytes kDiskPath = Join({Pci(2, 0), Sata(0), FilePathNode(u"\\EFI\\ZR\\LOADER.EFI"), End()});

/// What the image services saw.
struct ImageCalls {
  EFI_STATUS LoadAnswer = EFI_SUCCESS;
  EFI_STATUS StartAnswer = EFI_SUCCESS;
  int Loads = 0;
  int Starts = 0;
  int Unloads = 0;
  // Copied while the image runs, so a test can still compare the options after the boot has
  // returned.
  Bytes LoadOptions;
  bool BootCurrentWhileRunning = false;
  UINT32 ModeWhileRunning = 0;
  // The interface installed on Handle. StartImage reads the load options from here, so the code
  // under test has to set them before the start.
  EFI_LOADED_IMAGE_PROTOCOL Loaded = {};
  EFI_HANDLE Handle = nullptr;
};

// The image services take no context argument, so the doubles reach the running test's record
// through this pointer. The fixture sets it on construction and clears it on destruction.
ImageCalls *gCalls = nullptr;

/// The platform's interactive mode.
struct InteractiveMode {
  // Static because Get and Set receive no instance pointer. The value therefore outlives each
  // object, and a test that changes it must end at 7 again.
  static inline UINT32 Mode = 7;
  static inline int Sets = 0;
  static EFI_STATUS EFIAPI Get(UINT32 *Out)
  {
    *Out = Mode;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Set(UINT32 *In)
  {
    Mode = *In;
    Sets++;
    return EFI_SUCCESS;
  }
  ZR_INTERACTIVE_MODE_PROTOCOL Protocol = {Get, Set};
};

/// A fixed disk on the loader's controller whose first partition (at LBA 1)
/// holds an encrypted volume.
BlockDevice EncryptedDisk()
{
  Bytes Sectors(2 * 512, 0);
  // Byte 454 is the low byte of the little-endian starting LBA in partition entry 0.
  Sectors[446 + 8] = 1;  // partition entry 0 starts at LBA 1
  memcpy(Sectors.data() + 512 + 3, "-FVE-FS-", 8);
  // BlockDevice cannot be copied or moved; returning it works because the object is constructed
  // directly in the caller's variable.
  return BlockDevice(Sectors, 512, FALSE, Join({Pci(2, 0), Sata(0), End()}));
}

// Hands out the handle even when the answer is an error, as UEFI does for a security violation, so
// the caller has an image to unload.
EFI_STATUS EFIAPI LoadImage(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL *, VOID *, UINTN, EFI_HANDLE *Image)
{
  gCalls->Loads++;
  *Image = gCalls->Handle;
  return gCalls->LoadAnswer;
}

// Stands for the running image: whatever must hold only during the run is sampled here, namely the
// load options, the presence of BootCurrent and the interactive mode.
EFI_STATUS EFIAPI StartImage(EFI_HANDLE, UINTN *, CHAR16 **)
{
  gCalls->Starts++;
  const auto *Options = static_cast<const uint8_t *>(gCalls->Loaded.LoadOptions);
  gCalls->LoadOptions.assign(Options, Options + gCalls->Loaded.LoadOptionsSize);
  gCalls->BootCurrentWhileRunning =
    Zr::Host::Firmware::Current().Variable(u"BootCurrent", gEfiGlobalVariableGuid).has_value();
  gCalls->ModeWhileRunning = InteractiveMode::Mode;
  return gCalls->StartAnswer;
}

EFI_STATUS EFIAPI UnloadImage(EFI_HANDLE)
{
  gCalls->Unloads++;
  return EFI_SUCCESS;
}

// Replaces the image services with the doubles above and provides one loadable file and a policy
// that allows booting. A test then changes just the part it is about.
class BootOption : public BootVariablesTest {
protected:
  ImageCalls Calls;

  BootOption()
  {
    gCalls = &Calls;
    // Drops files registered earlier, so that kDiskPath is the only one that can be found.
    ImageFiles().clear();
    ImageFiles()[kDiskPath] = Bytes(64, 0x4D);
    Fw().BootServices().LoadImage = LoadImage;
    Fw().BootServices().StartImage = StartImage;
    Fw().BootServices().UnloadImage = UnloadImage;
    // LoadImage returns this handle, and the loaded image protocol on it leads back to
    // Calls.Loaded.
    Calls.Handle = Fw().Install(gEfiLoadedImageProtocolGuid, &Calls.Loaded);
    PutPolicy(TRUE);
  }
  ~BootOption() override { gCalls = nullptr; }

  // Hides the base class function of the same name, hence the qualified call below. Only the list
  // switch varies; the six option bytes are all 1.
  void PutPolicy(BOOLEAN ListEnabled)
  {
    ZR_BOOT_ORDER_RECORD Record = {};
    Record.ListEnabled = ListEnabled;
    BootVariablesTest::PutPolicy(Record, Bytes(6, 1));
  }
  /// A record of the disk loader, not yet stored.
  void Make(ZR_LOAD_OPTION_RECORD *Option, const Bytes &Optional = {}, UINT32 Attributes = LOAD_OPTION_ACTIVE)
  {
    // A failed assertion leaves only this helper, not the calling test. The number stays
    // unassigned, so booting the record has to pick one.
    ASSERT_EQ(InitializeLoadOption(Option, ZR_LOAD_OPTION_NUMBER_UNASSIGNED, ZR_LOAD_OPTION_TYPE_BOOT, Attributes,
                                   reinterpret_cast<const CHAR16 *>(u"Loader"),
                                   reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(kDiskPath.data()),
                                   Optional.empty() ? nullptr : Optional.data(), static_cast<UINT32>(Optional.size()),
                                   nullptr),
              EFI_SUCCESS);
  }
  // Searches all codes recorded so far, so a match tells that the code was reported, not when or
  // how often.
  bool Reported(UINT64 Value)
  {
    for (const auto &Code : Fw().StatusCodes()) {
      if (Code.Value == Value) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(BootOption, NewOptionGetsTheLowestFreeNumberAndBootCurrentOnlyWhileItRuns)
{
  Bytes Other = Join({Pci(3, 0), End()});
  Put(u"Boot0000", LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Zero", Other));
  Put(u"Boot0001", LoadOptionVariable(LOAD_OPTION_ACTIVE, u"One", Other));
  // Two little-endian UINT16 numbers, 0 and 1. With both taken, the new option has to become
  // Boot0002.
  Put(u"BootOrder", {0, 0, 1, 0});
  ZR_LOAD_OPTION_RECORD Option;
  Make(&Option, {0xF0, 0x00});
  BootLoadOption(&Option);

  EXPECT_EQ(Option.Status, EFI_SUCCESS);
  EXPECT_EQ(Option.OptionNumber, ZR_LOAD_OPTION_NUMBER_UNASSIGNED);  // the record keeps its own
  auto Stored = Fw().Variable(u"Boot0002", gEfiGlobalVariableGuid);
  EXPECT_TRUE(Stored);
  // The check above does not stop the test, so a missing variable is replaced by an empty one and
  // fails the comparison instead of being dereferenced.
  EXPECT_EQ(Stored.value_or(Zr::Host::StoredVariable{}).Data,
            LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Loader", kDiskPath, {0xF0, 0x00}, true, 0));
  EXPECT_TRUE(Calls.BootCurrentWhileRunning);
  EXPECT_FALSE(Fw().Variable(u"BootCurrent", gEfiGlobalVariableGuid).has_value());
  EXPECT_EQ(Calls.Starts, 1);
  // F0 00 reaches the image as the 34-byte launch record, zero request.
  Bytes Launch = {0xF0, 0x00};
  Launch.resize(34, 0);
  EXPECT_EQ(Calls.LoadOptions, Launch);
  EXPECT_TRUE(Reported(kReadyToBoot));
  EXPECT_TRUE(Reported(kLoaderStart));
  FreeLoadOption(&Option);
}

TEST_F(BootOption, EveryAllocationOfABootRefusedInTurn)
{
  Put(u"BootOrder", {});
  // The first function is the flow that is run with allocations refused, and the second checks the
  // state it leaves behind. The record is created and freed inside the flow, so its own
  // allocations are refused as well.
  const Zr::Host::AllocationFlow Flow = {
    "boot of a new option",
    [this] {
      ZR_LOAD_OPTION_RECORD Option;
      EFI_STATUS Status =
        InitializeLoadOption(&Option, ZR_LOAD_OPTION_NUMBER_UNASSIGNED, ZR_LOAD_OPTION_TYPE_BOOT, LOAD_OPTION_ACTIVE,
                             reinterpret_cast<const CHAR16 *>(u"Loader"),
                             reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(kDiskPath.data()), nullptr, 0, nullptr);
      if (EFI_ERROR(Status)) {
        return Status;
      }
      BootLoadOption(&Option);
      Status = Option.Status;
      FreeLoadOption(&Option);
      return Status;
    },
    // A boot reported as done started the image once, and BootCurrent is gone again either way.
    [this](EFI_STATUS Status, BOOLEAN Refused) {
      if (Status == EFI_SUCCESS) {
        EXPECT_EQ(Calls.Starts, 1);
      }
      // An error is acceptable only when an allocation was in fact refused.
      EXPECT_TRUE(Refused || (Status == EFI_SUCCESS));
      EXPECT_FALSE(Fw().Variable(u"BootCurrent", gEfiGlobalVariableGuid).has_value());
    }};
  // A count of zero would mean that no allocation was refused and the sweep proved nothing.
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

TEST_F(BootOption, BootCurrentGoesAlsoWhenNoImageWasFound)
{
  // Without the file there is nothing to pass to LoadImage, so the boot ends before that service
  // and reports the load error.
  ImageFiles().clear();
  ZR_LOAD_OPTION_RECORD Option;
  Make(&Option);
  BootLoadOption(&Option);
  EXPECT_EQ(Option.Status, EFI_NOT_FOUND);
  EXPECT_EQ(Calls.Loads, 0);
  EXPECT_TRUE(Reported(kLoadError));
  EXPECT_FALSE(Fw().Variable(u"BootCurrent", gEfiGlobalVariableGuid).has_value());
  FreeLoadOption(&Option);
}

TEST_F(BootOption, PolicyRefusalBootsNothing)
{
  PutPolicy(FALSE);
  ZR_LOAD_OPTION_RECORD Option;
  Make(&Option);
  BootLoadOption(&Option);
  EXPECT_EQ(Option.Status, EFI_UNSUPPORTED);
  EXPECT_EQ(Calls.Loads, 0);
  // A refused option must not be stored either, so the policy has to be applied before a number is
  // assigned.
  EXPECT_FALSE(Fw().Variable(u"Boot0000", gEfiGlobalVariableGuid).has_value());
  FreeLoadOption(&Option);

  // An application-category option passes a disabled list.
  Make(&Option, {}, LOAD_OPTION_ACTIVE | LOAD_OPTION_CATEGORY_APP);
  BootLoadOption(&Option);
  EXPECT_EQ(Option.Status, EFI_SUCCESS);
  FreeLoadOption(&Option);
}

// The switch needs three things at once: the PCD on, byte 19 of the factory variable set, and a
// fixed disk with an encrypted volume on the loader's controller. The cases take away the second
// and the third in turn.
TEST_F(BootOption, EncryptedDiskBootsInInteractiveModeTwoOnlyWhenTheFactoryAsks)
{
  BlockDevice Disk = EncryptedDisk();
  Disk.Install(Fw());
  InteractiveMode Platform;
  Fw().Install(gZrInteractiveModeProtocolGuid, &Platform.Protocol);
  constexpr UINTN kInteractiveModeSwitchToken = 526;
  ASSERT_EQ(LibPcdSetBoolS(kInteractiveModeSwitchToken, TRUE), RETURN_SUCCESS);
  Bytes Factory(26, 0);

  struct Case {
    const char *Name;
    UINT8 FactoryByte19;
    bool Removable;
    UINT32 ModeWhileRunning;
  };
  const Case Cases[] = {
    {"factory flag set: mode 2 while the image runs", 1, false, ZR_INTERACTIVE_MODE_ENCRYPTED_BOOT},
    {"factory flag clear: mode kept", 0, false, 7},
    {"removable medium: not an encrypted boot disk", 1, true, 7},
  };
  for (const Case &Each : Cases) {
    Factory[19] = Each.FactoryByte19;
    Put(u"FactoryConfigFlags", Factory, gZrFactoryConfigGuid);
    // Takes effect without a new install, because the installed Block I/O points at this same
    // Media.
    Disk.Media.RemovableMedia = Each.Removable;
    InteractiveMode::Sets = 0;
    ZR_LOAD_OPTION_RECORD Option;
    Make(&Option);
    BootLoadOption(&Option);
    EXPECT_EQ(Option.Status, EFI_SUCCESS) << Each.Name;
    EXPECT_EQ(Calls.ModeWhileRunning, Each.ModeWhileRunning) << Each.Name;
    EXPECT_EQ(InteractiveMode::Mode, 7u) << Each.Name;  // back at the saved mode
    // A switched boot sets the mode twice, to the encrypted boot mode and back to 7; otherwise Set
    // must not be called at all.
    EXPECT_EQ(InteractiveMode::Sets, (Each.ModeWhileRunning == 7) ? 0 : 2) << Each.Name;
    FreeLoadOption(&Option);
  }
  LibPcdSetBoolS(kInteractiveModeSwitchToken, FALSE);
}

TEST_F(BootOption, SecureBootRefusalShowsTheMessageOnlyWithSecureBootOn)
{
  Fw().Platform().InstallConfirmDialog();
  Calls.LoadAnswer = EFI_SECURITY_VIOLATION;
  ZR_LOAD_OPTION_RECORD Option;
  Make(&Option);

  // No SecureBoot variable exists yet, so the refusal unloads the image but shows no message.
  BootLoadOption(&Option);
  EXPECT_EQ(Option.Status, EFI_SECURITY_VIOLATION);
  EXPECT_EQ(Calls.Unloads, 1);  // the refused image is not left loaded
  EXPECT_TRUE(Fw().Platform().ConfirmCalls().empty());

  Put(u"SecureBoot", {1}, gEfiGlobalVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS);
  BootLoadOption(&Option);
  EXPECT_EQ(Option.Status, EFI_SECURITY_VIOLATION);
  // The list covers both boots, so a count of one means that only the second showed the dialog.
  ASSERT_EQ(Fw().Platform().ConfirmCalls().size(), 1u);
  const auto &Call = Fw().Platform().ConfirmCalls()[0];
  EXPECT_EQ(Call.Member, "ShowKeyWaitMessage");
  EXPECT_EQ(Call.Title, u"Secure boot");
  ASSERT_EQ(Call.Lines.size(), 2u);
  EXPECT_EQ(Call.Lines[0], u"Selected boot image did not authenticate.");
  EXPECT_EQ(Call.Lines[1], u"Please press enter to attempt boot to next device.");
  EXPECT_FALSE(Fw().Variable(u"BootCurrent", gEfiGlobalVariableGuid).has_value());
  FreeLoadOption(&Option);
}

/// The console's Graphics Output with a fixed list of modes.
struct ConsoleGop {
  EFI_GRAPHICS_OUTPUT_PROTOCOL Gop = {};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE Mode = {};
  std::vector<std::pair<UINT32, UINT32>> Sizes;
  std::vector<UINT32> Set;

  // Valid only while Gop is the first member, which the constructor asserts.
  static ConsoleGop *From(EFI_GRAPHICS_OUTPUT_PROTOCOL *This) { return reinterpret_cast<ConsoleGop *>(This); }
  // Each call allocates the mode information from pool, and as in UEFI the caller has to free it.
  static EFI_STATUS EFIAPI Query(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 Number, UINTN *Size,
                                 EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info)
  {
    ConsoleGop *Self = From(This);
    if (Number >= Self->Sizes.size()) {
      return EFI_INVALID_PARAMETER;
    }
    *Size = sizeof(**Info);
    *Info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(AllocateZeroPool(*Size));
    (*Info)->HorizontalResolution = Self->Sizes[Number].first;
    (*Info)->VerticalResolution = Self->Sizes[Number].second;
    return EFI_SUCCESS;
  }
  // Only records the number; Mode is not updated.
  static EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 Number)
  {
    From(This)->Set.push_back(Number);
    return EFI_SUCCESS;
  }
  explicit ConsoleGop(std::vector<std::pair<UINT32, UINT32>> Modes) : Sizes(std::move(Modes))
  {
    static_assert(offsetof(ConsoleGop, Gop) == 0, "the interface comes first");
    Mode.MaxMode = static_cast<UINT32>(Sizes.size());
    Gop.Mode = &Mode;
    Gop.QueryMode = Query;
    Gop.SetMode = SetMode;
  }
};

TEST_F(BootOption, ConsoleModesLargestFirstByWidthThenHeightOrOfAGivenSize)
{
  ConsoleGop Console({{800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1280, 1024}, {640, 480}});
  SetLargestGraphicsMode();
  EXPECT_TRUE(Console.Set.empty()) << "no Graphics Output on the console yet";

  Fw().Install(gEfiGraphicsOutputProtocolGuid, &Console.Gop, gST->ConsoleOutHandle);
  SetLargestGraphicsMode();
  SetGraphicsModeOfSize(1024, 768);
  SetGraphicsModeOfSize(1920, 1080);
  // Modes 2, 3 and 4 share the largest width of 1280, and height 1024 leaves 3 and 4, of which 3
  // comes first. The 1024 x 768 request adds mode 1, and 1920 x 1080 adds nothing.
  EXPECT_EQ(Console.Set, (std::vector<UINT32>{3, 1}));  // the first of equal modes wins; no 1920 x 1080
}

}  // namespace
