#!/usr/bin/env python3
"""Writes a Verilog design of three ITC'99 b14 cores that feed each other in a
ring, for scale work beyond b21 (two b14 cores):
  bench/three_b14.py [B14.v] -o OUT.v [--top b14x3]

B14.v (default: ../shared/itc99/b14.v beside the source tree) is copied
unchanged and instantiated three times (P1, P2, P3) under the top module.  The glue follows b21's: each core's data input is the data output of the core
before it in the ring (P1 <- P3, P2 <- P1, P3 <- P2); one of the three, chosen
from the cores' address tops and read strobes, adds the top-level input `si`
to it.  The three addresses are summed into the output `so`, the read and
write strobes combined into `rd` and `wr`, so that every core output reaches
a top-level output.  The result imports with `ufm import OUT.v -o PREFIX`."""
import argparse
import os
import re
import sys

CORE_PORTS = ["clock", "reset", "addr", "datai", "datao", "rd", "wr"]
CORES = 3
MAX_CORE_BYTES = 16 << 20  # b14.v is 30 KB; anything near this is not a b14


def fail(msg):
    sys.stderr.write(f"three_b14: {msg}\n")
    sys.exit(1)


def read_core(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read(MAX_CORE_BYTES + 1)
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")
    if len(text) > MAX_CORE_BYTES:
        fail(f"{path}: larger than {MAX_CORE_BYTES >> 20} MiB, not a b14 core")
    modules = re.findall(r"^\s*module\s+(\w+)\s*\(([^)]*)\)", text, re.M)
    if len(modules) != 1:
        fail(f"{path}: expected exactly one module, found {len(modules)}")
    name, ports = modules[0]
    ports = [p.strip() for p in ports.split(",")]
    if ports != CORE_PORTS:
        fail(f"{path}: module {name} has ports ({', '.join(ports)}), "
             f"expected b14's ({', '.join(CORE_PORTS)})")
    if not re.search(r"^\s*endmodule\b", text, re.M):
        fail(f"{path}: module {name} has no endmodule")
    return name, text


def top_module(core, top):
    ks = range(1, CORES + 1)
    prev = {k: (k - 2) % CORES + 1 for k in ks}
    out = [f"// {top}: three {core} cores in a ring (P1 <- P3, P2 <- P1, P3 <- P2), "
           "glue as in b21",
           f"module {top}(clock, reset, si, so, rd, wr);",
           "",
           "input clock;",
           "input reset;",
           "input [31:0] si;",
           "output reg [19:0] so;",
           "output reg rd;",
           "output reg wr;",
           ""]
    for k in ks:
        out += [f"wire [19:0] ad{k};", f"reg [31:0] di{k};", f"wire [31:0] do{k};",
                f"wire r{k};", f"wire w{k};"]
    out.append("")
    for k in ks:
        out.append(f"{core} P{k}(clock, reset, ad{k}, di{k}, do{k}, r{k}, w{k});")
    out += ["",
            "always @(" + ", ".join(f"ad{k}, r{k}, w{k}, do{k}" for k in ks) + ", si) begin",
            "    so <= (ad1 + ad2 + ad3) % 2 ** 20;",
            "    rd <= r1 ^ ~r2 ^ r3;",
            "    wr <= w1 ^ ~w2 ^ w3;"]
    for k in ks:
        out.append(f"    di{k} <= do{prev[k]};")
    # Which core takes si: the first whose address top agrees with the next
    # core's while its read strobe is low, else the last.
    out += ["    if (ad1[19] == ad2[19] && r1 == 1'b0)",
            f"        di1 <= do{prev[1]} + si;",
            "    else if (ad2[19] == ad3[19] && r2 == 1'b0)",
            f"        di2 <= do{prev[2]} + si;",
            "    else",
            f"        di3 <= do{prev[3]} + si;",
            "end",
            "",
            "endmodule",
            ""]
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_src = os.path.normpath(os.path.join(here, "..", "..", "shared", "itc99", "b14.v"))
    p = argparse.ArgumentParser(description="Writes three b14 cores in a ring as one Verilog design.")
    p.add_argument("core", nargs="?", default=default_src, help=f"the b14 Verilog file (default {default_src})")
    p.add_argument("-o", "--output", required=True, help="the Verilog file to write")
    p.add_argument("--top", default="b14x3", help="name of the top module")
    a = p.parse_args()
    if not re.fullmatch(r"[A-Za-z_]\w*", a.top):
        fail(f"--top {a.top!r} is not a Verilog identifier")
    core, text = read_core(a.core)
    if a.top == core:
        fail(f"--top {a.top} is the core's own name")
    body = (f"// Three {core} cores in a ring, written by bench/three_b14.py from "
            f"{os.path.basename(a.core)}.\n\n" + text.rstrip() + "\n\n\n" +
            top_module(core, a.top))
    tmp = a.output + ".tmp"
    try:
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(body)
        os.replace(tmp, a.output)
    except OSError as e:
        if os.path.exists(tmp):
            os.remove(tmp)
        fail(f"cannot write {a.output}: {e.strerror}")


if __name__ == "__main__":
    main()
