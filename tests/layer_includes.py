#!/usr/bin/env python3
"""Fails when an include points up a layer or, within net, up a sub-layer, when core or net
reach for Qt Quick or QML, or when ui reaches for the whole state container."""
import os, re, sys

root = os.path.join(sys.argv[1], 'src')
allowed = {
    'core': {'core'},
    'i18n': {'i18n', 'core'},
    'net': {'net', 'i18n', 'core'},
    'ui': {'ui', 'net', 'i18n', 'core'},
    'app': {'app', 'ui', 'net', 'i18n', 'core'},
}
# Each folder of net is a sub-layer: it includes itself and what it names here, nothing above
# or beside it. Lowest first: http (requests and answers as the route handlers see them, the
# per-address limiters), client, receive (the receive session the server routes to), server,
# send, discovery. The files directly in net/ put the sub-layers together and may include all
# of them; nothing in a sub-layer includes them.
net_allowed = {
    'http': {'http'},
    'client': {'client'},
    'receive': {'receive', 'http', 'client'},
    'server': {'server', 'receive', 'http'},
    'send': {'send', 'client'},
    'discovery': {'discovery', 'http', 'client'},
}


def net_part(name):
    """The sub-layer of a path from src/ within net: its folder, or '' for the files directly
    in net/; None outside net."""
    parts = name.split('/')
    if parts[0] != 'net':
        return None
    return parts[1] if len(parts) > 2 else ''


def net_fault(source, included):
    """Why a file of net (path from src/) may not include `included`, or None when it may."""
    part = net_part(source)
    target = net_part(included)
    if part == '' or target is None:
        return None
    if part not in net_allowed:
        return f'net/{part} is not a sub-layer of net in tests/layer_includes.py'
    if target not in net_allowed[part]:
        below = ', '.join(f'net/{p}' for p in sorted(net_allowed[part] - {part})) or 'nothing'
        return f'net/{part} includes "{included}" (it may include {below})'
    return None


quick = re.compile(r'#\s*include\s*<(QtQuick|QtQml|QQml|QQuick|QJSEngine|QJSValue)')
ours = re.compile(r'#\s*include\s*"([^"]+)"')
# Our headers by file name: a bare include of one found it through an include folder of its
# own, which would hide what layer it belongs to.
headers = {f for dp, _, fs in os.walk(root) for f in fs if f.endswith('.h')}
faults = []
for layer in allowed:
    for dp, _, fs in os.walk(os.path.join(root, layer)):
        for f in fs:
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dp, f)
            for n, line in enumerate(open(path, encoding='utf-8'), 1):
                where = f'{os.path.relpath(path, root)}:{n}'
                m = ours.match(line.strip())
                if m:
                    top = m.group(1).split('/')[0]
                    if '/' not in m.group(1):
                        # Only generated headers (the translation tree) are named bare.
                        if m.group(1) in headers:
                            faults.append(f'{where}: "{m.group(1)}" should name its layer')
                    elif top not in allowed[layer]:
                        faults.append(f'{where}: {layer} includes "{m.group(1)}"')
                    elif layer == 'net':
                        fault = net_fault(os.path.relpath(path, root).replace(os.sep, '/'),
                                          m.group(1))
                        if fault:
                            faults.append(f'{where}: {fault}')
                if layer in ('core', 'net') and quick.match(line.strip()):
                    faults.append(f'{where}: {layer} includes {line.strip()}')
# The interface is handed the holders each class uses; only app reads the whole container.
container = re.compile(r'\bStateContainer\b|core/state/state_container\.h')
for dp, _, fs in os.walk(os.path.join(root, 'ui')):
    for f in fs:
        if f.endswith(('.h', '.cpp')):
            path = os.path.join(dp, f)
            for n, line in enumerate(open(path, encoding='utf-8'), 1):
                if container.search(line):
                    faults.append(f'{os.path.relpath(path, root)}:{n}: ui reaches for the state container')
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
