#!/usr/bin/env python3
"""Writes a random sequential .bench circuit of more unit ports than a record
holds, shaped like s35932: gen_wide_bench.py OUT.bench [--inputs 35]
[--outputs 320] [--flip-flops 1728] [--seed 1].

Each flip-flop's D is the end of a small cone of gates reading flip-flops
near it (a window of 12) and the inputs, so the register graph has many
short cycles, as in the ISCAS'89 circuits; the outputs read gates of the
cones."""
import argparse
import random

p = argparse.ArgumentParser()
p.add_argument("out")
p.add_argument("--inputs", type=int, default=35)
p.add_argument("--outputs", type=int, default=320)
p.add_argument("--flip-flops", type=int, default=1728)
p.add_argument("--seed", type=int, default=1)
a = p.parse_args()
rng = random.Random(a.seed)
n = a.flip_flops
lines = [f"# random circuit: {a.inputs} inputs, {a.outputs} outputs, {n} flip-flops"]
inputs = [f"IN{k}" for k in range(a.inputs)]
lines += [f"INPUT({s})" for s in inputs]
gates = []
for r in range(n):
    cone = []
    for k in range(6):
        reads = [f"Q{(r + rng.randint(-6, 6)) % n}" for _ in range(2)]
        if rng.random() < 0.2:
            reads.append(rng.choice(inputs))
        if cone:
            reads.append(rng.choice(cone))
        g = f"G{r}_{k}"
        kind = rng.choice(["AND", "NAND", "OR", "NOR", "XOR"])
        lines.append(f"{g} = {kind}({', '.join(reads)})")
        cone.append(g)
        gates.append(g)
    lines.append(f"Q{r} = DFF({cone[-1]})")
for k in range(a.outputs):
    lines.append(f"OUT{k} = BUFF({rng.choice(gates)})")
    lines.append(f"OUTPUT(OUT{k})")
with open(a.out, "w") as f:
    f.write("\n".join(lines) + "\n")
