// DataElement.h - the values a description file's commands are made of: a single token
// kept exactly as read, or a parenthesised list of further elements.
#pragma once

#include <string>
#include <vector>

namespace Orvo {

class DataElement {
public:
    bool mIsList = false;

    DataElement() = default;
    virtual ~DataElement();
    // A new deep copy, owned by the caller.
    virtual DataElement* Duplicate() const = 0;

protected:
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;
};

class SingleDataElement : public DataElement {
public:
    std::string mString;  // the token as read, quote characters included

    SingleDataElement() = default;
    explicit SingleDataElement(const std::string& text) : mString(text) {}
    DataElement* Duplicate() const override;
};

class ListDataElement : public DataElement {
public:
    std::vector<DataElement*> mElements;  // owned

    ListDataElement() { mIsList = true; }
    ListDataElement(const ListDataElement& other);
    // Deletes the elements held, then appends copies of the other list's elements.
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Duplicate() const override;

    // Deletes every element and empties the list.
    void Clear();
};

}  // namespace Orvo
