// The column sets of the account lists (CVexoBasicList), one per kind 0 … 7: header, alignment,
// width at creation and the characters a cell keeps; and the widths a resize gives them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

struct BasicListColumn {
  const char16_t* title;
  uint32_t format;   // the grid's alignment: 1 centred, 0 left
  int width;         // at creation
  int capacity;      // characters a cell keeps
};

// The columns of `kind`; empty for a kind outside 0 … 7.
const std::vector<BasicListColumn>& basic_list_columns(int32_t kind);

// The widths of `kind`'s columns for a client width `total` (the resize rule); empty for a kind
// outside 0 … 7.
std::vector<int> basic_list_resize_widths(int32_t kind, int total);
