# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team
"""The modules against fake morvalin-cli programs that answer as a broken or
hostile one would: a document cut off, one for a turnstile the site does not
have, a status 1 that no document explains, a hang, garbage, endless output.
Each must fail the host with a clean message, never succeed and never hang."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import shutil
import stat
import sys
import tempfile
import time
import unittest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

from ansible_collections.morvalin.turnstile.plugins.module_utils.morvalin_run import (
    COMMON_ARGUMENT_SPEC,
    COMMON_MODULE_KWARGS,
    run_info,
    run_parameters,
)

# A fake morvalin-cli: the listing of a site of three turnstiles, then for any
# other command what FAKE says (a file of Python that prints and exits).
FAKE = r'''#!{python}
import os, sys, time
args = sys.argv[1:]
names = ["Lane 1", "Lane 2", "Lane 3"]
def doc(name, n, ok=True, status=0, extra=""):
    return ('{{"turnstile":"%s","port":"COM%d","device":null,"ok":%s,"rows":[],'
            '"differences":[]%s,"status":%d}}' % (name, n, "true" if ok else "false", extra, status))
if args[-1] == "turnstiles":
    for n, name in enumerate(names, 1):
        print('{{"turnstile":"%s","port":"COM%d","baud":9600,"gate":false,'
              '"template":"/srv/t.mvp","note":""}}' % (name, n))
    sys.exit(0)
{behaviour}
'''

CASES = {
    'whole': 'print("\\n".join(doc(n, i) for i, n in enumerate(names, 1)))',
    'cut': 'print(doc(names[0], 1)); print(doc(names[1], 2)); print(doc(names[2], 3)[:40]); sys.exit(0)',
    'missing': 'print(doc(names[0], 1)); print(doc(names[1], 2))',
    'foreign': 'print("\\n".join(doc(n, i) for i, n in enumerate(names + ["Lane 9"], 1)))',
    'exit1': 'print("\\n".join(doc(n, i) for i, n in enumerate(names, 1))); sys.exit(1)',
    'silent': ('print(doc(names[0], 1)); print(doc(names[1], 2));'
               'print(doc(names[2], 3, ok=False, status=1, extra=\',"error":"No answer"\'));'
               'sys.stderr.write("Lane 3 (COM3): \\u041d\\u0435\\u0442 \\u043e\\u0442\\u0432\\u0435\\u0442\\u0430\\n");'
               'sys.exit(1)'),
    'hang': 'time.sleep(60)',
    'garbage': 'sys.stdout.buffer.write(b"\\xff\\xfe{\\x00garbage\\n")',
    'nested': 'print("[" * 100000 + "]" * 100000)',
    'deep-document': 'print("{\\"a\\":" * 100000 + "1" + "}" * 100000)',
    'endless': 'sys.stdout.write("x" * 65536 * 200)',
}


class Exited(Exception):
    def __init__(self, result):
        Exception.__init__(self, result)
        self.result = result


def exit_json(self, **kwargs):
    kwargs.setdefault('failed', False)
    raise Exited(kwargs)


def fail_json(self, msg, **kwargs):
    kwargs['failed'] = True
    kwargs['msg'] = msg
    raise Exited(kwargs)


class FakeCli(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.site = os.path.join(self.folder, 'site.mvsite')
        with open(self.site, 'w', encoding='utf-8') as f:
            f.write('MORVALIN-SITE 1\nname = S\n')
        self.saved = (basic.AnsibleModule.exit_json, basic.AnsibleModule.fail_json)
        basic.AnsibleModule.exit_json = exit_json
        basic.AnsibleModule.fail_json = fail_json

    def tearDown(self):
        basic.AnsibleModule.exit_json, basic.AnsibleModule.fail_json = self.saved
        shutil.rmtree(self.folder)

    def cli(self, case):
        path = os.path.join(self.folder, 'morvalin-cli-' + case)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(FAKE.format(python=sys.executable, behaviour=CASES[case]))
        os.chmod(path, stat.S_IRWXU)
        return path

    def run_module(self, case, runner=run_parameters, **extra):
        args = dict(site=self.site, cli_path=self.cli(case), _ansible_tmpdir=self.folder)
        args.update(extra)
        basic._ANSIBLE_ARGS = to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args}))
        arguments = dict(COMMON_ARGUMENT_SPEC)
        if runner is run_parameters:
            arguments.update(state=dict(type='str', default='checked'),
                             save_eeprom=dict(type='bool'),
                             force=dict(type='bool', default=False))
        module = basic.AnsibleModule(argument_spec=arguments, **COMMON_MODULE_KWARGS)
        started = time.monotonic()
        with self.assertRaises(Exited) as caught:
            runner(module)
        return caught.exception.result, time.monotonic() - started

    def test_a_whole_answer_succeeds(self):
        result, dummy = self.run_module('whole')
        self.assertFalse(result['failed'], result.get('msg'))
        self.assertEqual(result['summary']['total'], 3)

    def test_every_broken_answer_fails_the_host_saying_why(self):
        table = [
            ('cut', 'cut off or garbled'),
            ('missing', 'no document for the turnstile(s): "Lane 3"'),
            ('foreign', 'the turnstile "Lane 9", which the run does not have'),
            ('exit1', 'status 1'),
            ('garbage', 'not UTF-8'),
            ('nested', 'nested too deep'),
            ('deep-document', 'nested too deep'),
            ('endless', 'printed more than'),
        ]
        for case, says in table:
            for runner in (run_parameters, run_info):
                with self.subTest(case=case, module=runner.__name__):
                    result, dummy = self.run_module(case, runner)
                    self.assertTrue(result['failed'], result)
                    self.assertIn(says, result['msg'])

    def test_a_hanging_cli_is_stopped_at_the_timeout_and_named(self):
        result, seconds = self.run_module('hang', timeout=2)
        self.assertTrue(result['failed'])
        self.assertIn('did not finish within 2 s', result['msg'])
        self.assertLess(seconds, 10)

    def test_a_silent_turnstile_fails_the_host_in_the_tools_words(self):
        result, dummy = self.run_module('silent')
        self.assertTrue(result['failed'])
        self.assertEqual(result['failed_turnstiles'], ['Lane 3'])
        self.assertIn('Lane 3 (COM3): \u041d\u0435\u0442 \u043e\u0442\u0432\u0435\u0442\u0430', result['msg'])
        # parameters_info gives it as data.
        info, dummy = self.run_module('silent', run_info)
        self.assertFalse(info['failed'], info.get('msg'))
        self.assertEqual([t['link'] for t in info['turnstiles']], ['answered', 'answered', 'no answer'])


if __name__ == '__main__':
    unittest.main()
