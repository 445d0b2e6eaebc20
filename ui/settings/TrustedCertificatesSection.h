#pragma once

#include <gtk/gtk.h>

namespace corvala::ui {

// The hosted form's "Trusted Certificates" section: a row for each
// certificate the user trusts (its host and fingerprint) with a Remove button
// that forgets it at once. The section hides itself while there are none.
GtkWidget* trustedCertificatesSection();

} // namespace corvala::ui
