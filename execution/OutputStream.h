#pragma once

// Which of a child's two output pipes a piece of output came from.
enum class OutputStream { standardOutput, standardError };
