// TgaHeader.cpp - the TGA header's fields to and from the file's bytes, in file order.
#include "framework/resources/TgaHeader.h"

#include <type_traits>

namespace Orvo::ImageLib {

namespace {

// Visits the fields in file order; reading and writing share this one list.
template <typename Header, typename Visit>
void EachField(Header& header, Visit visit) {
    visit(header.aHeaderIDLen);
    visit(header.aColorMapType);
    visit(header.anImageType);
    visit(header.aFirstEntryIdx);
    visit(header.aColorMapLen);
    visit(header.aColorMapEntrySize);
    visit(header.anXOrigin);
    visit(header.aYOrigin);
    visit(header.anImageWidth);
    visit(header.anImageHeight);
    visit(header.aBitCount);
    visit(header.anImageDescriptor);
}

}  // namespace

TgaHeader TgaHeader::Parse(const uint8_t* bytes) {
    TgaHeader header;
    EachField(header, [&bytes](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        field = Field(bytes[0]);
        if constexpr (sizeof(Field) == 2) field = Field(field | bytes[1] << 8);
        bytes += sizeof(Field);
    });
    return header;
}

void TgaHeader::Store(uint8_t* bytes) const {
    EachField(*this, [&bytes](const auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        bytes[0] = uint8_t(field);
        if constexpr (sizeof(Field) == 2) bytes[1] = uint8_t(field >> 8);
        bytes += sizeof(Field);
    });
}

}  // namespace Orvo::ImageLib
