"""The stand-in's genre-pack learning loop: liked results for a genre turn into one pending proposal
for a new pack version, which the user approves, rejects or rolls back from the chat."""
import threading
import time

LIKES_FOR_PROPOSAL = 2


def _as_text(value):
    return "" if value is None else str(value)


class ProposalBook:
    def __init__(self, store, seed_genres=()):
        self.store = store
        self.lock = threading.Lock()
        saved = store.get("rsi_proposals") or {}
        self.proposals = saved.get("proposals", [])
        self.versions = saved.get("versions", {})
        self.likes = saved.get("likes", {})
        if not self.proposals:  # a restart keeps the book it had
            for genre in seed_genres:
                if genre:
                    self._propose(genre, LIKES_FOR_PROPOSAL)

    def _save(self):
        self.store.put("rsi_proposals", {"proposals": self.proposals, "versions": self.versions, "likes": self.likes})

    def _pending_for(self, genre):
        return [p for p in self.proposals if p["genre_id"] == genre and p["status"] == "pending"]

    def _version(self, genre):
        return self.versions.get(genre, "1.0.0")

    def _propose(self, genre, signals):
        base = self._version(genre)
        major, minor, patch = (base.split(".") + ["0", "0", "0"])[:3]
        proposed = "%s.%d.0" % (major, int(minor) + 1 if minor.isdigit() else 1)
        number = len(self.proposals) + 1
        self.proposals.append({
            "proposal_id": "gp_%s_%d" % (genre, number), "genre_id": genre, "status": "pending",
            "base_version": base, "proposed_version": proposed,
            "created_utc": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
            "signal_count": signals, "session_count": 1,
            "summary": "Liked %s results lean on a tighter groove and warmer keys." % genre,
            "diff_lines": [{"path": "rhythm.swing", "before": 0.05, "after": 0.1},
                           {"path": "mix.keys_gain_db", "before": 0.0, "after": 1.5}],
            "pareto_scores": {"genre_adherence": 0.82, "producer_keep_rate": 0.74, "diversity_entropy": 0.61,
                              "pareto_dominates": True, "zero_regression": True},
            "requires_human_approval": True})
        self._save()

    def record_feedback(self, params):
        """A liked result counts toward its genre; enough likes make a pending proposal."""
        genre = _as_text(params.get("genre_id")).strip()
        liked = params.get("binary_label") == 1 or _as_text(params.get("signal_type")) in ("like", "kept")
        if not genre or genre == "unknown" or not liked:
            return
        with self.lock:
            self.likes[genre] = self.likes.get(genre, 0) + 1
            if self.likes[genre] >= LIKES_FOR_PROPOSAL and not self._pending_for(genre):
                self._propose(genre, self.likes[genre])
                self.likes[genre] = 0
            self._save()

    def list(self, params):
        genre = _as_text(params.get("genre_id")).strip()
        status = _as_text(params.get("status")).strip()
        with self.lock:
            return {"proposals": [dict(p) for p in self.proposals
                                  if (not genre or p["genre_id"] == genre) and (not status or p["status"] == status)]}

    def _decide(self, proposal_id, status):
        with self.lock:
            for p in self.proposals:
                if p["proposal_id"] == proposal_id:
                    if p["status"] != "pending":
                        return None, {"ok": False, "status": p["status"],
                                      "message": "Proposal %s is already %s" % (proposal_id, p["status"])}
                    p["status"] = status
                    if status == "approved":
                        self.versions[p["genre_id"]] = p["proposed_version"]
                    self._save()
                    return p, None
        return None, {"ok": False, "status": "not_found", "message": "No proposal %s" % proposal_id}

    def approve(self, params):
        p, refusal = self._decide(_as_text(params.get("proposal_id")), "approved")
        return refusal or {"ok": True, "status": "approved", "genre_id": p["genre_id"],
                           "active_version": p["proposed_version"]}

    def reject(self, params):
        p, refusal = self._decide(_as_text(params.get("proposal_id")), "rejected")
        return refusal or {"ok": True, "status": "rejected", "genre_id": p["genre_id"],
                           "reason": _as_text(params.get("reason"))}

    def rollback(self, params):
        genre = _as_text(params.get("genre_id")).strip()
        target = _as_text(params.get("target_version")).strip() or "1.0.0"
        with self.lock:
            changed = self._version(genre) != target
            self.versions[genre] = target
            for p in self.proposals:
                if p["genre_id"] == genre and p["status"] in ("pending", "approved"):
                    p["status"] = "rolled_back"
            self._save()
        return {"ok": True, "status": "rolled_back" if changed else "unchanged", "genre_id": genre,
                "active_version": target}
