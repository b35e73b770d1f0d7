# -*- coding: utf-8 -*-
# Copyright: 2026 Morvalin team
"""The controller's side of morvalin.turnstile.parameters: the module runs as it
is; when it fails the host after some turnstiles answered (one silent among
several), their differences are shown as a diff, where Ansible shows none of a
failed task's own."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible.plugins.callback import CallbackBase
from ansible.utils.display import Display

display = Display()


class ActionModule(ActionBase):

    _supports_check_mode = True
    _supports_async = False

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        result.update(self._execute_module(module_name='morvalin.turnstile.parameters',
                                           module_args=self._task.args, task_vars=task_vars))
        diffs = result.get('diff') or []
        if result.get('failed') and diffs and self._task.diff:
            # As the default output shows a diff, before the host's failure.
            shown = CallbackBase()._get_diff(diffs)
            if shown:
                display.display(shown)
        return result
