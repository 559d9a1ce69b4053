// Preparing the text of a condition or display expression before it is evaluated: brace comments
// removed, the text cut at its first separator, line breaks and tabs made blanks, blanks outside
// quotes removed, and the words "and", "or", "not" written in the one form the evaluator splits on;
// and where a three-part reference "DataSet.Field.SubField" splits.
//
//   vcl::String text = u"{total} A AND not B; rest";
//   RemoveBraceComments(text);                     // " A AND not B; rest"
//   vcl::String part = NormalizeCondition(text, u';');  // "A and  not B"; text is " rest"
//
// Plain functions without state; nothing here fails.
#pragma once

#include "base/Types.h"

namespace business {

/// The 1-based position of the second "." in AText; 0 when it has fewer than two dots.
vcl::Integer GetSecondDotPos(vcl::StringView AText);

/// Removes "{...}" comments in place. Quotes inside a comment do not count, a "{" inside quotes is
/// text, an unclosed comment removes the rest, a "}" outside a comment stays, and braces do not nest
/// ("{a{b}c}" leaves "c}").
void RemoveBraceComments(vcl::String& AText);

/// The first part of AText up to ASeparator outside quotes, normalised: CR LF pairs and tabs outside
/// quotes become blanks, blanks outside quotes are removed, and the words "and", "or", "not" (any
/// case) standing between separator characters become " and ", " or ", " not ". AText keeps the
/// remainder after the separator.
vcl::String NormalizeCondition(vcl::String& AText, vcl::Char ASeparator);

}  // namespace business
