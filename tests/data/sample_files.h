#pragma once
// Small file layouts for the keyed file tests and their second-process helpers.

#include "data/dictionary.h"

namespace koral::test {

// A term file with one unique text key.
inline const FileDecl& termsFile()
{
    static const FileDecl d{
        "TERMS",         "TRM",
        "TERMS",         {{"TERM", FieldType::String, 20}, {"WEIGHT", FieldType::Long}},
        {{"NOTE", 100}}, {{"TermKey", {"TERM"}, true}, {"WEIGHTKEY", {"WEIGHT"}, false}}};
    return d;
}

// A title file with a composite unique key, a duplicate-allowing key, a decimal and a memo.
inline const FileDecl& titlesFile()
{
    static const FileDecl d{"TITLES",
                            "TIT",
                            "TITLES",
                            {{"ID", FieldType::String, 10},
                             {"OWNER", FieldType::String, 10},
                             {"TITLE", FieldType::String, 40},
                             {"DATE", FieldType::Long},
                             {"AMOUNT", FieldType::Decimal, 11, 4}},
                            {{"URL", 1000}},
                            {{"IdKey", {"ID", "OWNER"}, true},
                             {"TITLEKEY", {"TITLE"}, false},
                             {"OWNERKEY", {"OWNER", "DATE"}, false}}};
    return d;
}

// The same label and table as termsFile() with another key: a foreign layout.
inline const FileDecl& termsOtherLayout()
{
    static const FileDecl d{
        "TERMS",         "TR2",
        "TERMS",         {{"TERM", FieldType::String, 20}, {"WEIGHT", FieldType::Long}},
        {{"NOTE", 100}}, {{"TermKey", {"TERM", "WEIGHT"}, true}, {"WEIGHTKEY", {"WEIGHT"}, false}}};
    return d;
}

} // namespace koral::test
