# Copies a zuv score and adds the MIDI command "I" on a line of its own
# where the body begins, so that zuv also writes a MIDI file of it.
# The header: an optional TeX block between "---" lines, twelve numbers
# (more when the instrument count is negative), one name line per
# instrument, the clef line and the path line; "%" lines are comments.
BEGIN { state = "start"; want = 12; got = 0; names = 0 }
function numbers(line,   n, f, i) {
  n = split(line, f, /[ \t]+/)
  for (i = 1; i <= n; i++) {
    if (f[i] == "") continue
    got++
    if (got == 2) { inst = f[i] + 0; if (inst < 0) { inst = -inst; want += inst } }
  }
}
{
  print
  if (state == "body") next
  if ($0 ~ /^%/) next
  if (state == "start" && $0 ~ /^---/) { state = "tex"; next }
  if (state == "tex") { if ($0 ~ /^---/) state = "numbers"; next }
  if (state == "start") state = "numbers"
  if (state == "numbers") { numbers($0); if (got >= want) state = (inst > 0 ? "names" : "clef"); next }
  if (state == "names") { if (++names >= inst) state = "clef"; next }
  if (state == "clef") { state = "path"; next }
  if (state == "path") { print "I"; state = "body"; next }
}
