#pragma once

// Ctrl+C (SIGINT) or SIGTERM asks a batch run to stop at its next safe point:
// the device is disconnected as usual and no output file is written half.
namespace stopsignal {

// Installs the handlers; later signals only set the request.
void Install();
bool Requested();

} // namespace stopsignal
