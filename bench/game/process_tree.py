"""The processes one measured program consists of, and their memory.

    process_tree.py pss ROOT_PID TAG    prints "PSS_kB<TAB>process names<TAB>parts"
    process_tree.py stop ROOT_PID TAG   ends them all (TERM, then KILL after 3 s)

A program's processes are ROOT_PID and all its descendants by parent PID,
not its process group: WebKit's sandboxed web processes run under bwrap,
which may start a session of its own, and Chromium's zygote and renderers
leave the browser's group. Processes whose environment holds TAG (the
measurement sets BENCH_RUN=<unique> for each run) are added too: Chromium's
crash handlers double-fork and end up as children of init, outside the tree.
For WebKit programs the tree holds the UI process, WebKitNetworkProcess and
WebKitWebProcess (under bwrap when sandboxed); measure_game.sh lists the
names counted and warns when one of the two helpers is missing.

`parts` splits the tree into the program's own process (ROOT_PID), WebKit's
web and network processes and the rest, as "ui=PSS,DIRTY web=PSS,DIRTY
network=PSS,DIRTY other=PSS,DIRTY" in kB, DIRTY being the private dirty
memory (Private_Dirty). PSS divides every shared page among all the
processes on the machine that map it, so it falls while other programs of
the same libraries run (another WebKit program's web process takes half of
WebKit's code pages from ours); private dirty memory is the process's own
whatever runs beside it, and tells a real difference from that drift.
"""
import os
import signal
import sys
import time


def read(path, mode='r'):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None


def live_pids():
    """PID -> (parent PID, state) for every process that is not a zombie."""
    table = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        stat = read('/proc/%s/stat' % entry)
        if not stat:
            continue
        # The name in parentheses may hold spaces and parentheses itself.
        fields = stat[stat.rindex(')') + 2:].split()
        if fields[0] in ('Z', 'X'):
            continue
        table[int(entry)] = int(fields[1])
    return table


def members(root, tag):
    table = live_pids()
    children = {}
    for pid, parent in table.items():
        children.setdefault(parent, []).append(pid)
    found, queue = set(), [root] if root in table else []
    while queue:
        pid = queue.pop()
        if pid in found:
            continue
        found.add(pid)
        queue.extend(children.get(pid, []))
    needle = tag.encode() + b'\0'
    for pid in table:
        if pid in found or pid == os.getpid():
            continue
        environ = read('/proc/%d/environ' % pid, 'rb')
        if environ and (b'\0' + environ).find(b'\0' + needle) >= 0:
            found.add(pid)
    return sorted(found)


def name_of(pid):
    """The program's file name, with Chromium's process type where it has one."""
    cmdline = [a for a in (read('/proc/%d/cmdline' % pid, 'rb') or b'').split(b'\0') if a]
    if len(cmdline) == 1:
        # Chromium rewrites its command line as one string with spaces.
        cmdline = cmdline[0].split(b' ')
    name = os.path.basename(cmdline[0].decode(errors='replace')) if cmdline else ''
    if not name:
        name = (read('/proc/%d/comm' % pid) or '?').strip()
    for arg in cmdline[1:]:
        if arg.startswith(b'--type='):
            return '%s(%s)' % (name, arg[7:].decode(errors='replace'))
    return name


def memory_kb(pid):
    """(PSS, Private_Dirty) of a process, in kB."""
    pss = dirty = 0
    for line in (read('/proc/%d/smaps_rollup' % pid) or '').splitlines():
        if line.startswith('Pss:'):
            pss = int(line.split()[1])
        elif line.startswith('Private_Dirty:'):
            dirty = int(line.split()[1])
    return pss, dirty


PARTS = ('ui', 'web', 'network', 'other')


def part_of(pid, root, name):
    if pid == root:
        return 'ui'
    if name.startswith('WebKitWebProcess'):
        return 'web'
    if name.startswith('WebKitNetworkProcess'):
        return 'network'
    return 'other'


def report_pss(root, tag):
    total, names = 0, {}
    parts = {part: [0, 0] for part in PARTS}
    for pid in members(root, tag):
        pss, dirty = memory_kb(pid)
        total += pss
        name = name_of(pid)
        names[name] = names.get(name, 0) + 1
        part = parts[part_of(pid, root, name)]
        part[0] += pss
        part[1] += dirty
    listed = ' '.join('%s*%d' % (n, c) if c > 1 else n for n, c in sorted(names.items()))
    split = ' '.join('%s=%d,%d' % (part, parts[part][0], parts[part][1]) for part in PARTS)
    print('%d\t%s\t%s' % (total, listed, split))


def stop(root, tag):
    for sig, patience in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 3.0)):
        pids = members(root, tag)
        for pid in pids:
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        deadline = time.monotonic() + patience
        while pids and time.monotonic() < deadline:
            time.sleep(0.05)
            pids = members(root, tag)
        if not pids:
            return 0
    print('process_tree.py: processes outlived SIGKILL: %s' % pids, file=sys.stderr)
    return 1


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ('pss', 'stop'):
        print('usage: process_tree.py pss|stop ROOT_PID TAG', file=sys.stderr)
        return 2
    root, tag = int(sys.argv[2]), sys.argv[3]
    if sys.argv[1] == 'pss':
        report_pss(root, tag)
        return 0
    return stop(root, tag)


if __name__ == '__main__':
    sys.exit(main())
