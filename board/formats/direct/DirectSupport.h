// Shared parts of the direct page translation: trace names ("<class>::<operation>()", the class taken from the
// object so a derived converter reports itself), attribute access, and where a .kwf item goes.
#pragma once

#include "board/engine/KEXLog.h"
#include "board/engine/KEXTypes.h"

#include <boost/core/demangle.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>
#include <stdexcept>
#include <string>
#include <typeinfo>

class CKWFConverter;

namespace direct {

inline std::string TraceName(const std::type_info& type, const char* operation)
{
    return (boost::format("%1%::%2%()") % boost::core::demangle(type.name()) % operation).str();
}

// The "<xmlattr>" child of an element; a missing one is the error every operation reports the same way.
inline const boost::property_tree::wptree& Attributes(const boost::property_tree::wptree& element)
{
    const auto found = element.find(L"<xmlattr>");
    if (found == element.not_found()) {
        throw std::runtime_error("attribute not exists");
    }
    return found->second;
}

inline boost::property_tree::wptree& Attributes(boost::property_tree::wptree& element)
{
    const auto found = element.find(L"<xmlattr>");
    if (found == element.not_found()) {
        throw std::runtime_error("attribute not exists");
    }
    return found->second;
}

// An attribute's text, empty when the element does not carry it.
inline std::wstring Attribute(const boost::property_tree::wptree& attributes, const std::wstring& name)
{
    const auto found = attributes.find(name);
    return found == attributes.not_found() ? std::wstring() : found->second.data();
}

// Inside a group definition an item joins currentItems and grows currentBounds by `box`; elsewhere it is
// appended to `target`.
void PlaceItem(CKWFConverter& converter, const wchar_t* key, boost::property_tree::wptree item,
               const KEXAttributeMap& box, boost::property_tree::wptree& target);

} // namespace direct
