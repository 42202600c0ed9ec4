// The inline style sheet and script of the report page.
#pragma once

extern const char* const kReportStyle;
extern const char* const kReportScript;
