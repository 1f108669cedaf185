/** @file
  The walks over exported package lists and IFR: the forms of a formset
  and the varstores they declare, on well-formed and broken input.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "IfrScan.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Uefi/UefiInternalFormRepresentation.h>
}

namespace {

using Bytes = std::vector<UINT8>;

Bytes Op(UINT8 Code, Bytes Body)
{
  Bytes Out = {Code, static_cast<UINT8>(Body.size() + 2)};
  Out.insert(Out.end(), Body.begin(), Body.end());
  return Out;
}

Bytes Varstore(UINT8 GuidByte, UINT16 Id, UINT16 Size, const std::string &Name)
{
  Bytes Body(16, GuidByte);
  Body.push_back(static_cast<UINT8>(Id));
  Body.push_back(static_cast<UINT8>(Id >> 8));
  Body.push_back(static_cast<UINT8>(Size));
  Body.push_back(static_cast<UINT8>(Size >> 8));
  Body.insert(Body.end(), Name.begin(), Name.end());
  Body.push_back(0);
  return Op(EFI_IFR_VARSTORE_OP, Body);
}

Bytes Concat(std::initializer_list<Bytes> Parts)
{
  Bytes Out;
  for (const Bytes &Part : Parts) {
    Out.insert(Out.end(), Part.begin(), Part.end());
  }
  return Out;
}

Bytes Package(UINT8 Type, const Bytes &Body)
{
  UINT32 Length = static_cast<UINT32>(Body.size() + 4);
  Bytes Out = {static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8), static_cast<UINT8>(Length >> 16), Type};
  Out.insert(Out.end(), Body.begin(), Body.end());
  return Out;
}

Bytes PackageList(std::initializer_list<Bytes> Packages)
{
  Bytes Body = Concat(Packages);
  Bytes End = Package(EFI_HII_PACKAGE_END, {});
  Body.insert(Body.end(), End.begin(), End.end());
  UINT32 Length = static_cast<UINT32>(Body.size() + 20);
  Bytes Out(16, 0x11);
  for (int Shift = 0; Shift < 32; Shift += 8) {
    Out.push_back(static_cast<UINT8>(Length >> Shift));
  }
  Out.insert(Out.end(), Body.begin(), Body.end());
  return Out;
}

const Bytes kFormSet = Op(EFI_IFR_FORM_SET_OP, Bytes(20, 0));
const Bytes kEnd = Op(EFI_IFR_END_OP, {});

Zr::ByteView View(const Bytes &Data)
{
  return Zr::ByteView(Data.data(), Data.size());
}

struct Seen {
  std::vector<std::string> Names;
  std::vector<UINT16> Sizes;
};

VOID Collect(const IfrVarstore &Varstore, VOID *Context)
{
  auto *Out = static_cast<Seen *>(Context);
  Out->Names.emplace_back(reinterpret_cast<const char *>(Varstore.Name.Data()), Varstore.Name.Size());
  Out->Sizes.push_back(Varstore.Size);
}

TEST(IfrScanTest, FindsTheFormsetInTheFirstFormsPackageThatHasOne)
{
  Bytes Guid = Op(EFI_IFR_GUID_OP, Bytes(16, 0));
  Bytes List = PackageList({Package(EFI_HII_PACKAGE_STRINGS, Bytes(10, 0)),
                            Package(EFI_HII_PACKAGE_FORMS, Guid),  // forms without a form set
                            Package(EFI_HII_PACKAGE_FORMS, Concat({Guid, kFormSet, kEnd}))});
  Zr::ByteView Ifr = FindFormsetIfr(View(List));
  ASSERT_EQ(Ifr.Size(), kFormSet.size() + kEnd.size());
  EXPECT_EQ(Ifr[0], EFI_IFR_FORM_SET_OP);

  Bytes StringsOnly = PackageList({Package(EFI_HII_PACKAGE_STRINGS, Bytes(10, 0))});
  EXPECT_TRUE(FindFormsetIfr(View(StringsOnly)).Empty());
}

TEST(IfrScanTest, BrokenLengthsEndTheWalkInsideTheBuffer)
{
  Bytes Good = PackageList({Package(EFI_HII_PACKAGE_FORMS, Concat({kFormSet, kEnd}))});
  struct Case {
    const char *Why;
    Bytes List;
  } Cases[] = {
    {"package length 0",
     [&] {
       Bytes B = Good;
       B[20] = B[21] = B[22] = 0;
       return B;
     }()},
    {"package past the end",
     [&] {
       Bytes B = Good;
       B[21] = 0x40;
       return B;
     }()},
    {"opcode length 0",
     [&] {
       Bytes B = Good;
       B[25] = 0;
       return B;
     }()},
    {"opcode past the package",
     [&] {
       Bytes B = Good;
       B[25] = 0x7F;
       return B;
     }()},
    {"list cut inside the header", Bytes(Good.begin(), Good.begin() + 22)},
    {"empty", Bytes()},
  };
  for (const Case &Each : Cases) {
    EXPECT_TRUE(FindFormsetIfr(View(Each.List)).Empty()) << Each.Why;
  }
}

TEST(IfrScanTest, VisitsEachTerminatedVarstoreAndStopsAtBrokenOpcodes)
{
  Bytes Unterminated = Varstore(0x22, 2, 8, "Cut");
  Unterminated.pop_back();
  Unterminated[1] = static_cast<UINT8>(Unterminated.size());
  Bytes Ifr = Concat({kFormSet, Varstore(0x11, 1, 324, "ZR_TAGS"), Unterminated,
                      Op(EFI_IFR_DEFAULTSTORE_OP, {0, 0, 0, 0}), Varstore(0x11, 3, 6, "SetupMemFlags"), kEnd});
  Seen Out;
  EXPECT_EQ(WalkIfrVarstores(View(Ifr), Collect, &Out), 2u);
  EXPECT_EQ(Out.Names, (std::vector<std::string>{"ZR_TAGS", "SetupMemFlags"}));
  EXPECT_EQ(Out.Sizes, (std::vector<UINT16>{324, 6}));

  // An opcode of length 0 in the middle ends the walk: no endless loop.
  Bytes Stuck = Concat({Varstore(0x11, 1, 2, "A"), Bytes{EFI_IFR_SUBTITLE_OP, 0x00, 0, 0}, Varstore(0x11, 2, 2, "B")});
  Seen Partial;
  EXPECT_EQ(WalkIfrVarstores(View(Stuck), Collect, &Partial), 1u);

  // A varstore opcode too short for its fixed part is passed over.
  Bytes Short = Concat({Op(EFI_IFR_VARSTORE_OP, Bytes(10, 0)), Varstore(0x11, 2, 2, "B")});
  Seen AfterShort;
  EXPECT_EQ(WalkIfrVarstores(View(Short), Collect, &AfterShort), 1u);
  EXPECT_EQ(AfterShort.Names, (std::vector<std::string>{"B"}));
}

}  // namespace
