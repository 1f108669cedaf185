/** @file
  Freestanding C++ basics shared by every ZrPkg module: the CHAR16 literal,
  a bounded view over bytes or elements, and small helpers.

  Firmware runs no global constructors, so anything here is usable in
  constinit globals.
**/

#ifndef ZR_CXX_H_
#define ZR_CXX_H_

#ifndef __cplusplus
#error "Zr/Cxx.h is for C++ sources"
#endif

extern "C" {
#include <Uefi.h>
}

namespace Zr {

/// A u"" literal copied into CHAR16 code units at compile time, so that the
/// text is a constant: firmware runs no start-up code for globals.
template <decltype(sizeof 0) N>
struct Char16Literal {
  CHAR16 Text[N];
  constexpr Char16Literal(const char16_t (&Literal)[N]) : Text()
  {
    for (decltype(sizeof 0) Index = 0; Index < N; Index++) {
      Text[Index] = static_cast<CHAR16>(Literal[Index]);
    }
  }
};

}  // namespace Zr

/// u"text"_c16 is a constant CHAR16 string (CHAR16 is UINT16 in EDK II,
/// while u"" is char16_t), usable in constinit tables.
template <Zr::Char16Literal Literal>
constexpr CONST CHAR16 *operator""_c16()
{
  return Literal.Text;
}

/// Writable form for the many UEFI interfaces that take CHAR16 * without CONST.
inline CHAR16 *MutableText(CONST CHAR16 *Text)
{
  return const_cast<CHAR16 *>(Text);
}

namespace Zr {

template <typename T, UINTN N>
constexpr UINTN CountOf(const T (&)[N])
{
  return N;
}

/// A view over Count elements. Out-of-range requests give an empty view,
/// never a pointer past the end.
template <typename T>
class Span {
public:
  constexpr Span() = default;
  constexpr Span(T *Data, UINTN Count) : mData(Count ? Data : nullptr), mCount(Data ? Count : 0) {}
  template <UINTN N>
  constexpr Span(T (&Array)[N]) : mData(Array), mCount(N)
  {}

  constexpr T *Data() const { return mData; }
  constexpr UINTN Size() const { return mCount; }
  constexpr BOOLEAN Empty() const { return mCount == 0; }
  constexpr T &operator[](UINTN Index) const { return mData[Index]; }
  constexpr T *begin() const { return mData; }
  constexpr T *end() const { return mData + mCount; }

  /// Elements [Offset, Offset + Count); empty when that range leaves the view.
  constexpr Span Sub(UINTN Offset, UINTN Count) const
  {
    if ((Offset > mCount) || (Count > mCount - Offset)) {
      return Span();
    }
    return Span(mData + Offset, Count);
  }

  /// Elements from Offset to the end; empty when Offset lies beyond it.
  constexpr Span From(UINTN Offset) const { return (Offset > mCount) ? Span() : Span(mData + Offset, mCount - Offset); }

  /// TRUE when Count elements starting at Offset lie inside the view.
  constexpr BOOLEAN Holds(UINTN Offset, UINTN Count) const { return (Offset <= mCount) && (Count <= mCount - Offset); }

private:
  T *mData = nullptr;
  UINTN mCount = 0;
};

using ByteView = Span<CONST UINT8>;
using MutableByteView = Span<UINT8>;

/// The bytes of a caller's object.
template <typename T>
inline ByteView BytesOf(const T &Object)
{
  return ByteView(reinterpret_cast<CONST UINT8 *>(&Object), sizeof(T));
}

/// Reads a little-endian value from Bytes at Offset; FALSE when it does not fit.
template <typename T>
inline BOOLEAN ReadLe(ByteView Bytes, UINTN Offset, T *Value)
{
  if (!Bytes.Holds(Offset, sizeof(T))) {
    return FALSE;
  }
  T Result = 0;
  for (UINTN Index = 0; Index < sizeof(T); Index++) {
    Result |= static_cast<T>(static_cast<T>(Bytes[Offset + Index]) << (8 * Index));
  }
  *Value = Result;
  return TRUE;
}

/// Moves ownership out of Source, leaving it empty.
template <typename T>
constexpr T Exchange(T &Source, T NewValue)
{
  T Old = Source;
  Source = NewValue;
  return Old;
}

}  // namespace Zr

#endif
