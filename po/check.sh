#!/usr/bin/env bash
# Checks each translation against the template made from the sources: every
# text is translated, none is left fuzzy, each translation carries the same
# {1}, {2}, … placeholders as its English text, and msgfmt accepts it.
#   check.sh <corvala.pot> <language>...
set -euo pipefail
pot=$1
shift
po_dir=${CORVALA_PO_DIR:?}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvala-po.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

[ -s "$pot" ] || fail "no template at $pot"
# The template holds the texts the sources mark; a handful of well-known ones
# show that the marking reaches the menus, the cover and the forms.
for text in '_Close Window' 'Starting Corvala' 'Try Again' 'Save and Restart'; do
  grep -qxF "msgid \"$text\"" "$pot" || fail "the template lacks \"$text\""
done

for language in "$@"; do
  po=$po_dir/$language.po
  merged=$scratch/$language.po
  # The translation as it stands against today's sources: texts that the
  # sources no longer have fall away, new ones come in untranslated.
  msgmerge --quiet --no-fuzzy-matching --no-wrap --output-file="$merged" "$po" "$pot" || { fail "msgmerge $po"; continue; }
  untranslated=$(msgattrib --untranslated --no-obsolete --no-wrap "$merged" | grep -c '^msgid ' || true)
  # The header is an entry of its own, with an empty msgid.
  ((untranslated == 0)) || { fail "$language: untranslated texts:"; msgattrib --untranslated --no-obsolete "$merged" >&2; }
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete --no-wrap "$merged" | grep -c '^msgid ' || true)
  ((fuzzy == 0)) || { fail "$language: fuzzy texts:"; msgattrib --only-fuzzy --no-obsolete "$merged" >&2; }
  msgfmt --check --output-file=/dev/null "$merged" || fail "msgfmt --check $po"
  # Each entry's placeholders, sorted, in the English and the translated text.
  mismatches=$(msgattrib --no-obsolete --no-wrap "$merged" | awk '
    function places(text,   found, list, n, i, sorted) {
      n = 0
      while (match(text, /\{[0-9]+\}/)) {
        list[++n] = substr(text, RSTART, RLENGTH)
        text = substr(text, RSTART + RLENGTH)
      }
      # A small insertion sort: the order in the text may differ.
      for (i = 2; i <= n; i++) { v = list[i]; j = i - 1; while (j > 0 && list[j] > v) { list[j + 1] = list[j]; j-- } list[j + 1] = v }
      sorted = ""
      for (i = 1; i <= n; i++) sorted = sorted list[i]
      return sorted
    }
    # A plural entry is left alone: a form may say the number in words.
    function flush() {
      if (id != "" && str != "" && !plural && places(id) != places(str)) print "  " id " -> " str
      id = ""; str = ""; field = ""; plural = 0
    }
    /^msgctxt / { flush(); field = "ctxt"; next }
    /^msgid / { if (field != "ctxt") flush(); field = "id"; id = substr($0, 7); next }
    /^msgid_plural / { field = "plural"; plural = 1; next }
    /^msgstr/ { field = "str"; sub(/^msgstr(\[[0-9]+\])? /, ""); str = str $0; next }
    /^"/ { if (field == "id") id = id $0; else if (field == "str") str = str $0; next }
    /^$/ { flush() }
    END { flush() }')
  [ -z "$mismatches" ] || fail "$language: placeholders differ:"$'\n'"$mismatches"
done

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "translations: all good"
