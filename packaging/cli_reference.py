#!/usr/bin/env python3
"""The command-line reference of korvale, read from the program itself.

Runs `korvale --help`, the --help of every command and sub-command it lists,
and `korvale settings list`, and writes from them

    man-include   the extra sections of korvale(1) for help2man (every command
                  with its options and notes);
    completion    the bash completion of korvale and korvale-gui (commands,
                  options, their values, setting names).

Both are made at build time from the built programs, so they follow every
change of an option or a setting without being edited by hand.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# A line of an option or command table: two spaces, the entry, and its text
# from the description column on (or on the following lines).
ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
# A table's heading: Positionals, Options, Subcommands or an option group's name.
SECTION = re.compile(r"^(\S[^:]*):$")


class Entry:
    def __init__(self, names, kind, text, required=False, repeated=False):
        self.names = names  # option spellings, or the positional's name
        self.kind = kind  # the value's type ("" for a flag)
        self.text = text
        self.required = required
        self.repeated = repeated


class Command:
    def __init__(self, path, help_text):
        self.path = path  # ["settings", "get"]; [] for the program itself
        self.description = ""
        self.usage = ""
        self.positionals = []
        self.options = []
        self.commands = []  # (name, text)
        self.notes = []  # the footer's paragraphs
        self.subcommands = []
        self._parse(help_text)

    def _parse(self, text):
        lines = text.rstrip("\n").split("\n")
        i = 0
        head = []
        while i < len(lines) and not lines[i].startswith("Usage:"):
            head.append(lines[i].strip())
            i += 1
        self.description = " ".join(part for part in head if part)
        if i < len(lines):
            self.usage = lines[i][len("Usage:"):].strip()
            i += 1
        section = None
        notes = []
        rest = lines[i:]
        for at, line in enumerate(rest):
            match = SECTION.match(line)
            following = rest[at + 1] if at + 1 < len(rest) else ""
            if match and self._is_table(match.group(1), following):
                section = match.group(1)
            elif section and line.startswith(" " * 8) and self._last(section) is not None:
                self._continue(section, line.strip())
            elif section and line.startswith("  "):
                entry = ENTRY.match(line)
                self._add(section, entry.group(1), entry.group(2) or "")
            elif section and not line.strip():
                section = None  # a table ends at its blank line
            else:
                notes.append(line)
        paragraph = []
        for line in notes + [""]:
            if line.strip():
                paragraph.append(line.strip())
            elif paragraph:
                self.notes.append(" ".join(paragraph))
                paragraph = []

    @staticmethod
    def _is_table(heading, first_row):
        # A heading of the footer's prose is followed by prose, not by rows.
        if heading in ("Positionals", "Subcommands"):
            return first_row.startswith("  ") and not first_row.startswith("   ")
        return first_row.startswith("  -")

    def _last(self, section):
        if section == "Subcommands":
            return self.commands[-1] if self.commands else None
        table = self.positionals if section == "Positionals" else self.options
        return table[-1] if table else None

    def _continue(self, section, text):
        # A description wrapped onto the next lines, or put below a long entry.
        last = self._last(section)
        if isinstance(last, Entry):
            last.text = (last.text + " " + text).strip()
        else:
            self.commands[-1] = (last[0], (last[1] + " " + text).strip())

    def _add(self, section, spec, text):
        if section == "Subcommands":
            self.commands.append((spec.strip(), text))
            return
        words = spec.split()
        required = "REQUIRED" in words
        repeated = "..." in words
        words = [w for w in words if w not in ("REQUIRED", "...")]
        if section == "Positionals":
            name, kind = words[0], " ".join(words[1:])
            self.positionals.append(Entry([name], kind, text, required, repeated))
        else:
            names = words[0].split(",")
            kind = " ".join(words[1:])
            self.options.append(Entry(names, kind, text, required, repeated))

    def walk(self):
        yield self
        for sub in self.subcommands:
            yield from sub.walk()


def run(argv, env=None):
    done = subprocess.run(argv, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed with status {done.returncode}:\n{done.stderr}")
    return done.stdout


def isolated_environment(folder):
    # The programs read the per-user settings store: a fresh one of their
    # own, so that neither the builder's settings nor their absence matter.
    env = dict(os.environ)
    env.update(HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    return env


def read_command(program, path, env):
    command = Command(path, run([program] + path + ["--help"], env))
    for name, _ in command.commands:
        command.subcommands.append(read_command(program, path + [name], env))
    return command


def read_settings(program, env):
    """The settings' keys, and those whose default is a boolean."""
    keys, booleans = [], []
    for line in run([program, "settings", "list"], env).splitlines():
        fields = line.split("\t")
        if len(fields) < 3 or fields[0] in ("key", "Key"):
            continue
        keys.append(fields[0])
        if fields[2] in ("YES", "NO"):
            booleans.append(fields[0])
    if not keys:
        sys.exit(f"{program} settings list printed no settings")
    return keys, booleans


# ---- man page sections (help2man's include format) ----------------------

def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    # A line may not start with a control character.
    return re.sub(r"(?m)^([.'])", r"\\&\1", text)


def option_heading(entry):
    names = ", ".join(f"\\fB{roff(n)}\\fR" for n in entry.names)
    kind = f" \\fI{roff(entry.kind)}\\fR" if entry.kind else ""
    return names + kind


def man_include(root, program_name):
    out = ["[COMMANDS]"]
    for command in root.walk():
        if not command.path:
            continue
        name = " ".join([program_name] + command.path)
        out.append(f'.SS "{roff(name)}"')
        out.append(roff(command.description))
        out.append(".PP")
        out.append(f"\\fBUsage:\\fR {roff(command.usage)}")
        for entry in command.positionals:
            out.append(".TP")
            out.append(f"\\fI{roff(entry.names[0])}\\fR" + (" ..." if entry.repeated else ""))
            out.append(roff(entry.text))
        for entry in command.options:
            if "--help" in entry.names:
                continue
            out.append(".TP")
            out.append(option_heading(entry))
            out.append(roff(entry.text + (" (required)" if entry.required else "")))
        if command.subcommands:
            out.append(".PP")
            out.append("Its commands are " + ", ".join(
                f"\\fB{roff(' '.join([program_name] + sub.path))}\\fR" for sub in command.subcommands)
                + " (below).")
        parent_notes = []
        if len(command.path) > 1:
            parent_notes = find(root, command.path[:-1]).notes
        for note in command.notes:
            if note in parent_notes:
                continue  # a sub-command repeats its parent's notes
            out.append(".PP")
            out.append(roff(note))
    return "\n".join(out) + "\n"


def find(root, path):
    for command in root.walk():
        if command.path == path:
            return command
    raise KeyError(path)


# ---- bash completion --------------------------------------------------------

def completion_kind(kind):
    """What the completion offers for a value the help calls `kind`."""
    if kind in ("KEY=VALUE", "KEY", "VALUE"):
        return kind
    if kind.startswith("FILE") or re.search(r"\.[A-Za-z]+", kind):
        return "FILE"  # FILE, FILE.Int, TABLE.csv|.tsv|.json
    if kind == "DIR":
        return "DIR"
    if "|" in kind and all(re.fullmatch(r"[a-z0-9-]+", c) for c in kind.split("|")):
        return kind  # a|b|c: the choices
    if "," in kind and all(re.fullmatch(r"[A-Za-z0-9]+", c) for c in kind.split(",")):
        return kind  # A,B,C: a list of them
    return ""  # a number, a size, a column name: nothing to offer


def bash_words(words):
    return "'" + " ".join(words).replace("'", "'\\''") + "'"


def completion(root, keys, booleans, template):
    commands, options, values, positionals = [], [], [], []
    for command in root.walk():
        # Keyed by the words that lead to the command, the program's name first.
        path = " ".join(["korvale"] + command.path)
        commands.append(f"  [{bash_words([path])}]={bash_words(n for n, _ in command.commands)}")
        spellings = [n for e in command.options for n in e.names]
        options.append(f"  [{bash_words([path])}]={bash_words(spellings)}")
        for entry in command.options:
            if entry.kind:
                # Even a value with nothing to offer is a value, not the next word.
                kind = completion_kind(entry.kind) or "-"
                for n in entry.names:
                    values.append(f"  [{bash_words([path + ' ' + n])}]={bash_words([kind])}")
        kinds = []
        for entry in command.positionals:
            # A positional named KEY or VALUE takes a setting's key or value;
            # otherwise its type decides (FILE, DIR, ...).
            kind = entry.names[0] if entry.names[0] in ("KEY", "VALUE") else entry.kind
            kinds.append((completion_kind(kind) or "-") + ("..." if entry.repeated else ""))
        positionals.append(f"  [{bash_words([path])}]={bash_words(kinds)}")
    data = "\n".join([
        # Global: bash-completion sources this file inside a function.
        "declare -gA _korvale_commands=(", *commands, ")",
        "declare -gA _korvale_options=(", *options, ")",
        "declare -gA _korvale_values=(", *values, ")",
        "declare -gA _korvale_positionals=(", *positionals, ")",
        f"declare -g _korvale_settings={bash_words(keys)}",
        f"declare -g _korvale_boolean_settings={bash_words(booleans)}",
    ])
    return template.replace("@KORVALE_COMPLETION_DATA@", data)


def gui_options(gui, env):
    spellings = []
    for line in run([gui, "--help"], env).splitlines():
        match = re.match(r"^  (-\S.*?)(?:\s{2,}|$)", line)
        if match:
            spellings += [s.strip() for s in match.group(1).split(",")]
    return spellings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("what", choices=["man-include", "completion"])
    parser.add_argument("--korvale", required=True, help="the built korvale program")
    parser.add_argument("--gui", help="the built korvale-gui program (completion)")
    parser.add_argument("--template", help="the completion script's template (completion)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        env = isolated_environment(folder)
        root = read_command(args.korvale, [], env)
        if args.what == "man-include":
            text = man_include(root, "korvale")
        else:
            if not args.template:
                sys.exit("completion needs --template")
            keys, booleans = read_settings(args.korvale, env)
            with open(args.template, encoding="utf-8") as f:
                text = completion(root, keys, booleans, f.read())
            gui = gui_options(args.gui, env) if args.gui else []
            text = text.replace("@KORVALE_GUI_OPTIONS@", " ".join(gui))
    with open(args.out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
