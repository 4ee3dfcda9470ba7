// The error exception of the COM support, raised when a DOM call itself fails; one type for the
// whole suite, shared with the XML document wrapper library.
#pragma once

#include <XMLParser/XMLDOM.h>

using _com_error = QVR::XMLParser::_com_error;
