"""Defaults of the agent settings: the provider instances the stand-in offers, RSI, tools and storage."""
import copy
import os

from . import planner

LOCAL = "orvane_local"
MODEL = "orvane_local_planner"
RSI_IDS = ["claude_acp", "codex_acp", "gemini_acp", "antigravity_acp", "anthropic_api", "openai_api", "gemini_api"]

DEMO_ACP = {"provider_id": "demo_acp", "display_name": "Demo ACP Agent", "driver_kind": "acp_stdio",
             "command": "demo-acp-agent", "args": ["--acp"], "model_id": "", "provider_preset": "demo_acp",
             "base_url": "", "enabled": True, "requires_api_key": False, "custom": False,
             "auth_methods": [{"id": "terminal_login", "name": "Sign in from a terminal",
                               "description": "Runs the agent's own login command in a terminal",
                               "kind": "terminal", "command": "demo-acp-agent", "args": ["login"]}]}
DEMO_BYOK = {"provider_id": "demo_byok", "display_name": "Demo BYOK Endpoint", "driver_kind": "byok_http",
              "command": "", "args": [], "model_id": "demo-model", "provider_preset": "openai_compatible",
              "base_url": "https://api.example.invalid/v1", "enabled": True, "requires_api_key": True,
              "custom": False, "auth_methods": []}
LOCAL_INSTANCE = {"provider_id": LOCAL, "display_name": "Orvane Local Planner", "driver_kind": LOCAL, "command": "",
          "args": [], "model_id": MODEL, "provider_preset": LOCAL, "base_url": "", "enabled": True,
          "requires_api_key": False, "custom": False, "auth_methods": []}


def default_settings(home):
    return {
        "provider_instances": [copy.deepcopy(LOCAL_INSTANCE), copy.deepcopy(DEMO_ACP), copy.deepcopy(DEMO_BYOK)],
        "signed_in": [],
        "model_storage": {"models_dir": os.path.join(home, ".orvane", "models"), "active_tier": "local_e4b",
                          "remote_endpoint": "", "remote_model_id": ""},
        "rsi": {"rsi_fast_local_best_of_n": 2, "rsi_fast_frontier_hard_gate_only": True, "rsi_daily_usd_cap": 2.0,
                "rsi_daily_token_cap": 250000, "rsi_frontier_distill_opt_in": False,
                "rsi_distill_provider_allowlist": {pid: False for pid in RSI_IDS}},
        "skills": [{"skill_id": "arrangement_coach", "name": "Arrangement coach",
                    "description": "Suggests section changes", "enabled": True, "builtin": True,
                    "prompt_instructions": ""}],
        "knowledgebases": [{"kb_id": "genre_packs", "name": "Genre packs", "description": "Built-in genre rules",
                            "enabled": True, "builtin": True, "kind": "builtin", "path_or_uri": ""}],
        "tools": [{"tool_id": name, "name": label, "enabled": True, "permission_policy": "allow"}
                  for name, label, _ in planner.TOOLS],
        "telemetry": {"usage_tracking_local_enabled": True, "external_telemetry_opt_in": False,
                      "include_prompt_content": False},
        "progressive_learning_enabled": True,
        "rsi_versions": {"active_version": "standin-e4b-1", "previous_stable_version": "none"},
    }


def scan_models(folder, active_tier):
    models = []
    try:
        with os.scandir(folder) as it:
            for entry in it:
                if entry.is_file() and entry.name.lower().endswith(".gguf"):
                    size = entry.stat().st_size / float(1 << 20)
                    tier = "local_26b" if "26b" in entry.name.lower() else "local_e4b"
                    models.append({"filename": entry.name, "path": entry.path, "size_mb": round(size, 3),
                                   "tier": tier, "active": tier == active_tier})
    except OSError:
        pass
    return sorted(models, key=lambda m: m["filename"])


def browser_info():
    return {"schema_version": 1, "docs_url": "http://127.0.0.1:18421/docs", "sandbox_url": "", "sandbox_origin": "",
            "sandbox_dir": "", "unkernel_installed": False, "coop_coep_enabled": False,
            "bookmarks": [{"label": "Orvane Docs", "url": "http://127.0.0.1:18421/docs"}]}
