#pragma once

namespace App {

// Start routine for programs built on the kit; call it after the application
// object exists and before any window is built. Installs the toolkit's Chinese
// translation, sets the application font and records the application directory.
void setupApplication();

} // namespace App
