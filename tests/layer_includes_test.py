#!/usr/bin/env python3
"""Runs tests/layer_includes.py over small trees of one include each: the check must fail on
every include that points up or sideways, and pass the ones that point down."""
import os, subprocess, sys, tempfile

check = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'layer_includes.py')

# (file under src/, the line it holds, a part of the fault the check must report, or None
# when the check must pass it)
cases = [
    ('net/receive/offer.cpp', '#include "net/server/router.h"',
     'net/receive includes "net/server/router.h"'),
    ('net/http/answer.cpp', '#include "net/client/api_route.h"',
     'net/http includes "net/client/api_route.h"'),
    ('net/discovery/hello.cpp', '#include "net/send/offer_text.h"',
     'net/discovery includes "net/send/offer_text.h"'),
    ('net/client/request.cpp', '#include "net/receive/file_saver.h"',
     'net/client includes "net/receive/file_saver.h"'),
    ('net/server/route.cpp', '#include "net/server_wiring.h"',
     'net/server includes "net/server_wiring.h"'),
    ('net/unknown/piece.cpp', '#include "net/http/json_response.h"',
     'net/unknown is not a sub-layer of net'),
    ('core/state/holder.cpp', '#include "net/http/json_response.h"',
     'core includes "net/http/json_response.h"'),
    ('net/server/route.cpp', '#include <QQuickItem>', 'net includes #include <QQuickItem>'),
    ('net/server/route.cpp', '#include "net/receive/receive_session.h"', None),
    ('net/receive/offer.cpp', '#include "net/http/request_body.h"', None),
    ('net/receive/notice.cpp', '#include "net/client/http_clients.h"', None),
    ('net/discovery/hello.cpp', '#include "net/http/hello_throttle.h"', None),
    ('net/send/upload.cpp', '#include "net/client/client_connection.h"', None),
    ('net/transfer_network.cpp', '#include "net/send/network_send_sessions.h"', None),
    ('ui/send/send_tab.cpp', '#include "net/server/https_server.h"', None),
]

failures = []
for source, line, fault in cases:
    with tempfile.TemporaryDirectory() as tree:
        path = os.path.join(tree, 'src', source)
        os.makedirs(os.path.dirname(path))
        with open(path, 'w', encoding='utf-8') as f:
            f.write(line + '\n')
        run = subprocess.run([sys.executable, check, tree], capture_output=True, text=True)
    case = f'{source}: {line}'
    if fault is None and (run.returncode != 0 or run.stdout):
        failures.append(f'{case}: refused ({run.stdout.strip()})')
    elif fault is not None and run.returncode == 0:
        failures.append(f'{case}: passed, should report "{fault}"')
    elif fault is not None and fault not in run.stdout:
        failures.append(f'{case}: reported "{run.stdout.strip()}", not "{fault}"')
for failure in failures:
    print(failure)
print(f'{len(cases) - len(failures)} of {len(cases)} cases as expected')
sys.exit(1 if failures else 0)
