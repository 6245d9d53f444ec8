// The exit statuses every tool ends with.
#pragma once

enum ToolStatus : int {
    TOOL_OK = 0,      // done
    TOOL_FAILED = 1,  // bad input, or an output or device that failed, after a message
    TOOL_USAGE = 2,   // wrong usage, after a message and the usage
};
