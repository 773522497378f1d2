// Normalizes texts for generate.py and check_nfc.sh: reads lines
// "<NFC|NFD> <hex code points separated by '.'>" on stdin, writes the
// normalized code points in the same form, one line each.
const lines = require("fs").readFileSync(0, "utf8").split("\n");
const out = [];
for (const line of lines) {
  if (line === "") continue;
  const [form, hex] = line.split(" ");
  const text = String.fromCodePoint(...hex.split(".").map((h) => parseInt(h, 16)));
  out.push(Array.from(text.normalize(form), (c) => c.codePointAt(0).toString(16)).join("."));
}
process.stdout.write(out.join("\n") + "\n");
