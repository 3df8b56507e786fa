// DataElement.cpp - copies and ownership of description-file values.
#include "framework/graphics/DataElement.h"

namespace Orvo {

// The destructor is virtual, so deleting any element through a DataElement pointer runs the
// derived destructor; this is what lets ListDataElement::Clear delete its children, lists and
// tokens alike.
DataElement::~DataElement() = default;

DataElement* SingleDataElement::Duplicate() const { return new SingleDataElement(mString); }

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(other) {
    mIsList = true;
    // Each child is deep-copied through its own Duplicate, so the copy shares no element with the
    // source and both lists can be cleared independently.
    for (DataElement* element : other.mElements) mElements.push_back(element->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
    if (&other == this) return *this;
    // Clearing first deletes the elements this list owned before the copies are appended.
    Clear();
    for (DataElement* element : other.mElements) mElements.push_back(element->Duplicate());
    return *this;
}

ListDataElement::~ListDataElement() { Clear(); }

DataElement* ListDataElement::Duplicate() const { return new ListDataElement(*this); }

void ListDataElement::Clear() {
    for (DataElement* element : mElements) delete element;
    mElements.clear();
}

}  // namespace Orvo
