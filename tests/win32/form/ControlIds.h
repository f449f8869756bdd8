#pragma once
// The command ids the main window gives the controls of its table: counted
// from kFirstControlId in the table's order.
#include "app/ControlHost.h"
#include "core/form/FormControls.h"

namespace qvform {

inline int ControlId(const quorvel::Text& name) {
  const quorvel::FormControls controls = quorvel::FormControls::Initial();
  const auto& all = controls.All();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return quorvel::kFirstControlId + static_cast<int>(i);
  return -1;
}

}  // namespace qvform
