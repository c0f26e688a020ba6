import tempfile
import unittest

from harmoback.proposals import LIKES_FOR_PROPOSAL, ProposalBook
from harmoback.state import StateStore


class ProposalBookTest(unittest.TestCase):
    def book(self, seeds=()):
        return ProposalBook(StateStore(tempfile.mkdtemp()), seeds)

    def test_likes_for_a_genre_make_one_pending_proposal(self):
        book = self.book()
        for _ in range(LIKES_FOR_PROPOSAL * 3):
            book.record_feedback({"genre_id": "lofi", "binary_label": 1, "signal_type": "like"})
        book.record_feedback({"genre_id": "trap", "binary_label": -1, "signal_type": "dislike"})
        pending = book.list({"status": "pending"})["proposals"]
        self.assertEqual([p["genre_id"] for p in pending], ["lofi"])
        self.assertEqual((pending[0]["base_version"], pending[0]["proposed_version"]), ("1.0.0", "1.1.0"))

    def test_decisions_change_the_status_once_and_refuse_the_unknown(self):
        book = self.book(["house"])
        pid = book.list({})["proposals"][0]["proposal_id"]
        self.assertEqual(book.approve({"proposal_id": pid})["active_version"], "1.1.0")
        again = book.reject({"proposal_id": pid})
        self.assertFalse(again["ok"])
        self.assertIn("already approved", again["message"])
        self.assertFalse(book.approve({"proposal_id": "nope"})["ok"])
        rolled = book.rollback({"genre_id": "house", "target_version": "1.0.0"})
        self.assertEqual((rolled["status"], rolled["active_version"]), ("rolled_back", "1.0.0"))
        self.assertEqual(book.list({"genre_id": "house"})["proposals"][0]["status"], "rolled_back")

    def test_the_book_survives_a_restart(self):
        home = tempfile.mkdtemp()
        ProposalBook(StateStore(home), ["jazz"])
        again = ProposalBook(StateStore(home), ["jazz"])
        self.assertEqual(len(again.list({})["proposals"]), 1)


if __name__ == "__main__":
    unittest.main()
