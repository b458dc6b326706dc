// Every user-visible text is named by an integer id: the key of the language file's [MESSAGE] section and of the
// built-in English table.
#pragma once

typedef int TextId;

// Language files are asked for the ids 0 .. kTextIdCount - 1.
inline constexpr TextId kTextIdCount = 600;
