/** @file
  Boot#### records against the variable store: loading in boot order,
  numbering, writing back, removal from the orders and the policy cache.
**/

#include "BootVariables.h"

namespace {

using namespace BootTest;
using Zr::Host::Text;

class LoadOptions : public BootVariablesTest {
protected:
  void PutOrder(const std::u16string &Name, std::initializer_list<uint16_t> Numbers)
  {
    Bytes Data;
    for (uint16_t Number : Numbers) {
      PutLe(Data, Number, 2);
    }
    Put(Name, Data);
  }
  void PutOption(uint16_t Number, const std::u16string &Description)
  {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string Name = u"Boot";
    for (int Shift = 12; Shift >= 0; Shift -= 4) {
      Name += kHex[(Number >> Shift) & 0xF];
    }
    Put(Name, LoadOptionVariable(LOAD_OPTION_ACTIVE, Description, Join({Pci(2, Number & 7), End()})));
  }
  std::vector<uint16_t> Order(const std::u16string &Name = u"BootOrder")
  {
    std::vector<uint16_t> Out;
    auto Stored = Fw().Variable(Name, gEfiGlobalVariableGuid);
    for (size_t At = 0; Stored && (At + 1 < Stored->Data.size()); At += 2) {
      Out.push_back(static_cast<uint16_t>(Stored->Data[At] | (Stored->Data[At + 1] << 8)));
    }
    return Out;
  }
  void PutPolicy(std::initializer_list<uint16_t> Numbers, size_t Size = sizeof(ZR_BOOT_ORDER_RECORD))
  {
    ZR_BOOT_ORDER_RECORD Record = {};
    Record.Count = static_cast<UINT16>(Numbers.size());
    UINT8 Index = 0;
    for (uint16_t Number : Numbers) {
      Record.OptionNumber[Index] = Number;
      Record.OptionEnabled[Index] = 1;
      Record.Position[Index] = static_cast<UINT8>(Index + 1);
      Index++;
    }
    Record.ListEnabled = 1;
    BootVariablesTest::PutPolicy(Record, Bytes(6, 1), Size);
  }
};

TEST_F(LoadOptions, BootNextComesFirstAndMayRepeat)
{
  PutOption(1, u"One");
  PutOption(3, u"Three");
  PutOrder(u"BootOrder", {3, 1});
  PutOrder(u"BootNext", {1});
  UINTN Count = 0;
  ZR_LOAD_OPTION_RECORD *Options = LoadBootOptions(&Count);
  ASSERT_NE(Options, nullptr);
  ASSERT_EQ(Count, 3u);
  EXPECT_EQ(Options[0].OptionNumber, 1u);
  EXPECT_EQ(Options[1].OptionNumber, 3u);
  EXPECT_EQ(Options[2].OptionNumber, 1u);
  EXPECT_EQ(Options[0].IsBootNext, 1);
  EXPECT_EQ(Options[1].IsBootNext, 0);
  EXPECT_EQ(Options[2].IsBootNext, 1);
  EXPECT_EQ(Text(Options[1].Description), u"Three");
  EXPECT_EQ(FreeLoadOptions(Options, Count), EFI_SUCCESS);
}

TEST_F(LoadOptions, MissingOrMalformedOptionsLeaveBothOrders)
{
  PutOption(5, u"Five");
  PutOption(9, u"Nine");
  Bytes Broken = LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Bad", Join({Pci(2, 0), End()}));
  Broken[6 + 8 + 2] = 0x7F;  // the PCI node's length now leaves the path list
  Put(u"Boot0009", Broken);
  PutOrder(u"BootOrder", {5, 7, 9});
  PutPolicy({5, 7, 9});

  UINTN Count = 0;
  ZR_LOAD_OPTION_RECORD *Options = LoadBootOptions(&Count);
  ASSERT_EQ(Count, 1u);
  EXPECT_EQ(Options[0].OptionNumber, 5u);
  FreeLoadOptions(Options, Count);
  EXPECT_EQ(Order(), std::vector<uint16_t>({5}));

  auto Policy = Fw().Variable(u"ZR_UefiBootOrder", gZrSetupVariableGuid);
  ASSERT_TRUE(Policy);
  ASSERT_EQ(Policy->Data.size(), sizeof(ZR_BOOT_ORDER_RECORD));
  ZR_BOOT_ORDER_RECORD Record;
  memcpy(&Record, Policy->Data.data(), sizeof(Record));
  EXPECT_EQ(Record.Count, 1);
  EXPECT_EQ(+Record.OptionNumber[0], 5);
  EXPECT_EQ(Record.Position[0], 1);
  EXPECT_EQ(Record.Position[1], 0);
}

TEST_F(LoadOptions, FreeNumberSkipsBootOrderAndBootNext)
{
  PutOrder(u"BootOrder", {0, 1, 3});
  PutOrder(u"BootNext", {2});
  ZR_LOAD_OPTION_RECORD Option = {};
  ASSERT_EQ(GetFreeOptionNumber(&Option), EFI_SUCCESS);
  EXPECT_EQ(Option.OptionNumber, 4u);
}

TEST_F(LoadOptions, AnotherComponentsOptionGainsTheTrailerWhenWritten)
{
  Bytes Path = Join({Pci(2, 0), HardDrive(1, 0x30), End()});
  Put(u"Boot000A", LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Foreign", Path, {7, 7, 7}, false));
  ZR_LOAD_OPTION_RECORD Option;
  ASSERT_EQ(ReadLoadOptionVariable(reinterpret_cast<const CHAR16 *>(u"Boot000A"), &Option), EFI_SUCCESS);
  EXPECT_EQ(Option.OptionNumber, 0x000Au);
  UINT32 Flags = Option.Trailer.Flags;
  UINT32 Magic = Option.Trailer.Magic;
  EXPECT_EQ(Flags, 0u);
  EXPECT_EQ(Magic, ZR_BOOT_OPTION_MAGIC);
  ASSERT_EQ(Option.OptionalDataSize, 3u);

  ASSERT_EQ(WriteLoadOptionVariable(&Option), EFI_SUCCESS);
  auto Written = Fw().Variable(u"Boot000A", gEfiGlobalVariableGuid);
  ASSERT_TRUE(Written);
  EXPECT_EQ(Written->Data, LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Foreign", Path, {7, 7, 7}, true, 0));
  EXPECT_EQ(Written->Attributes, kNvBsRt);
  FreeLoadOption(&Option);

  // A lower-case digit counts as 0.
  Put(u"Boot000a", LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Lower", Path));
  ASSERT_EQ(ReadLoadOptionVariable(reinterpret_cast<const CHAR16 *>(u"Boot000a"), &Option), EFI_SUCCESS);
  EXPECT_EQ(Option.OptionNumber, 0u);
  FreeLoadOption(&Option);
}

TEST_F(LoadOptions, FindsTheStoredOptionOfAnUnnumberedRecord)
{
  PutOption(2, u"Two");
  PutOption(6, u"Six");
  PutOrder(u"BootOrder", {2, 6});
  ZR_LOAD_OPTION_RECORD Stored;
  ASSERT_EQ(ReadBootOptionByNumber(6, &Stored), EFI_SUCCESS);
  ZR_LOAD_OPTION_RECORD Fresh;
  ASSERT_EQ(InitializeLoadOption(&Fresh, ZR_LOAD_OPTION_NUMBER_UNASSIGNED, ZR_LOAD_OPTION_TYPE_BOOT, 0,
                                 Stored.Description, Stored.FilePath, nullptr, 0, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(FindExistingOptionNumber(&Fresh), 6u);
  FreeLoadOption(&Fresh);
  ASSERT_EQ(InitializeLoadOption(&Fresh, ZR_LOAD_OPTION_NUMBER_UNASSIGNED, ZR_LOAD_OPTION_TYPE_BOOT, 0,
                                 reinterpret_cast<const CHAR16 *>(u"Other"), Stored.FilePath, nullptr, 0, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(FindExistingOptionNumber(&Fresh), ZR_LOAD_OPTION_NUMBER_UNASSIGNED);
  FreeLoadOption(&Fresh);
  FreeLoadOption(&Stored);
}

TEST_F(LoadOptions, ShortOrOvercountedPolicyIsUnreadableUntilMended)
{
  PutPolicy({1}, sizeof(ZR_BOOT_ORDER_RECORD) - 1);
  EXPECT_FALSE(LoadBootPolicyVariables());
  EXPECT_EQ(GetUefiBootOrderPolicy(), nullptr);

  PutPolicy({1});
  auto Record = Fw().Variable(u"ZR_UefiBootOrder", gZrSetupVariableGuid)->Data;
  Record[0] = 26;  // more entries than the record holds
  Put(u"ZR_UefiBootOrder", Record, gZrSetupVariableGuid);
  EXPECT_FALSE(LoadBootPolicyVariables());

  PutPolicy({1});
  EXPECT_TRUE(LoadBootPolicyVariables());
  ASSERT_NE(GetUefiBootOrderPolicy(), nullptr);
  EXPECT_EQ(+GetUefiBootOrderPolicy()->Count, 1);
}

TEST_F(LoadOptions, InitializeRefusesHalfGivenOptionalData)
{
  Bytes Path = Join({Pci(2, 0), End()});
  auto *FilePath = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Path.data());
  const CHAR16 *Name = reinterpret_cast<const CHAR16 *>(u"X");
  UINT8 Data[2] = {1, 2};
  ZR_LOAD_OPTION_RECORD Option;
  EXPECT_EQ(InitializeLoadOption(&Option, 1, 0, 0, Name, FilePath, Data, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(InitializeLoadOption(&Option, 1, 0, 0, Name, FilePath, nullptr, 2, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(InitializeLoadOption(&Option, 1, 0, 0, nullptr, FilePath, nullptr, 0, nullptr), EFI_INVALID_PARAMETER);
  ZR_BOOT_OPTION_TRAILER Trailer = {ZR_BOOT_FLAG_HIDDEN, 0};
  ASSERT_EQ(InitializeLoadOption(&Option, 1, 0, 0, Name, FilePath, Data, 2, &Trailer), EFI_SUCCESS);
  UINT32 Magic = Option.Trailer.Magic;
  EXPECT_EQ(Magic, ZR_BOOT_OPTION_MAGIC);
  FreeLoadOption(&Option);
}

}  // namespace
