/** @file
  Device paths and load-option variables as byte vectors, for the tests of
  the boot option library and the boot menu.
**/

#ifndef ZR_TEST_BOOT_OPTIONS_PATH_BYTES_H_
#define ZR_TEST_BOOT_OPTIONS_PATH_BYTES_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace BootTest {

using Bytes = std::vector<uint8_t>;

inline void PutLe(Bytes &Out, uint64_t Value, size_t Size)
{
  for (size_t Index = 0; Index < Size; Index++) {
    Out.push_back(static_cast<uint8_t>(Value >> (8 * Index)));
  }
}

inline Bytes Node(uint8_t Type, uint8_t SubType, const Bytes &Body)
{
  Bytes Out = {Type, SubType};
  PutLe(Out, Body.size() + 4, 2);
  Out.insert(Out.end(), Body.begin(), Body.end());
  return Out;
}

inline Bytes Join(std::initializer_list<Bytes> Parts)
{
  Bytes Out;
  for (const Bytes &Part : Parts) {
    Out.insert(Out.end(), Part.begin(), Part.end());
  }
  return Out;
}

inline Bytes End()
{
  return {0x7F, 0xFF, 4, 0};
}
inline Bytes EndInstance()
{
  return {0x7F, 0x01, 4, 0};
}
inline Bytes Pci(uint8_t Device, uint8_t Function)
{
  return Node(1, 1, {Function, Device});
}
inline Bytes Sata(uint16_t Port)
{
  Bytes Body;
  PutLe(Body, Port, 2);
  PutLe(Body, 0xFFFF, 2);
  PutLe(Body, 0, 2);
  return Node(3, 18, Body);
}
inline Bytes Usb(uint8_t Port)
{
  return Node(3, 5, {Port, 0});
}
inline Bytes UsbClass(uint16_t Vendor, uint16_t Product, uint8_t Class)
{
  Bytes Body;
  PutLe(Body, Vendor, 2);
  PutLe(Body, Product, 2);
  Body.insert(Body.end(), {Class, 0xFF, 0xFF});
  return Node(3, 15, Body);
}
inline Bytes Ipv4()
{
  return Node(3, 12, Bytes(23, 0));
}

/// A GPT partition node: signature = Seed, Seed+1, ...
inline Bytes HardDrive(uint32_t Partition, uint8_t Seed, uint8_t SignatureType = 2)
{
  Bytes Body;
  PutLe(Body, Partition, 4);
  PutLe(Body, 2048, 8);
  PutLe(Body, 4096, 8);
  for (uint8_t Index = 0; Index < 16; Index++) {
    Body.push_back(static_cast<uint8_t>(Seed + Index));
  }
  Body.push_back(SignatureType == 2 ? 2 : 1);  // MBR type
  Body.push_back(SignatureType);
  return Node(4, 1, Body);
}

inline Bytes FilePathNode(const std::u16string &Path)
{
  Bytes Body;
  for (char16_t Char : Path) {
    PutLe(Body, Char, 2);
  }
  PutLe(Body, 0, 2);
  return Node(4, 4, Body);
}

inline Bytes Bbs(uint16_t DeviceType)
{
  Bytes Body;
  PutLe(Body, DeviceType, 2);
  PutLe(Body, 0, 2);
  Body.push_back(0);
  return Node(5, 1, Body);
}

inline Bytes Text16(const std::u16string &Text)
{
  Bytes Out;
  for (char16_t Char : Text) {
    PutLe(Out, Char, 2);
  }
  PutLe(Out, 0, 2);
  return Out;
}

/// A Boot#### variable; PathListLength defaults to the path's size.
inline Bytes LoadOptionVariable(uint32_t Attributes, const std::u16string &Description, const Bytes &Path,
                                const Bytes &Optional = {}, bool Trailer = true, uint32_t Flags = 0,
                                int PathListLength = -1)
{
  Bytes Out;
  PutLe(Out, Attributes, 4);
  PutLe(Out, PathListLength < 0 ? Path.size() : static_cast<size_t>(PathListLength), 2);
  Bytes Text = Text16(Description);
  Out.insert(Out.end(), Text.begin(), Text.end());
  Out.insert(Out.end(), Path.begin(), Path.end());
  Out.insert(Out.end(), Optional.begin(), Optional.end());
  if (Trailer) {
    PutLe(Out, Flags, 4);
    PutLe(Out, 0x5A525349, 4);
  }
  return Out;
}

}  // namespace BootTest

#endif
